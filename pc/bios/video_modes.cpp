// Text modes, fonts and the data area fields that describe the screen.
#include <memory>

#include "pc/bios/bios_data.h"
#include "pc/bios/video.h"
#include "pc/bios/video_state.h"

namespace pc {

namespace {

constexpr int kScanLinesEga = 350;
constexpr int kScanLinesVga = 400;
constexpr uint8_t kFontHeightEga = 14;
constexpr uint8_t kFontHeightVga = 16;
constexpr uint8_t kFontHeight8x8 = 8;
constexpr int kStandardRows = 25;

constexpr uint32_t kMdaMemory = 0x1000;
constexpr uint32_t kCgaMemory = 0x4000;
constexpr uint32_t kEgaTextMemory = 0x8000;
constexpr uint16_t kPageSize80 = 0x1000;
constexpr uint16_t kPageSize40 = 0x0800;

// Cursor types as the data area keeps them: start line high, end line low.
constexpr uint16_t kCursorColour = 0x0607;
constexpr uint16_t kCursorMono = 0x0B0C;

// 0040:0065, the mode control register value of each text mode.
constexpr uint8_t kModeControl40Grey = 0x2C;
constexpr uint8_t kModeControl40 = 0x28;
constexpr uint8_t kModeControl80Grey = 0x2D;
constexpr uint8_t kModeControl80 = 0x29;
constexpr uint8_t kPaletteDefault = 0x30;

// 0040:0087: 256K of video memory (bits 5-6); bit 7 echoes the no-clear
// bit of the last mode set; bit 1 a monochrome display.
constexpr uint8_t kEgaInfoMemory256K = 0x60;
constexpr uint8_t kEgaInfoMono = 0x02;
constexpr uint8_t kEgaInfoNoClear = 0x80;
// 0040:0088: switch settings of a colour enhanced display, no feature bits.
constexpr uint8_t kEgaSwitchesColour = 0x09;
constexpr uint8_t kEgaSwitchesMono = 0x0B;

// Equipment word bits 4-5: the display at start.
constexpr uint16_t kEquipmentVideoMask = 0x0030;
constexpr uint16_t kEquipmentVideoEga = 0x0000;
constexpr uint16_t kEquipmentVideoColour80 = 0x0020;
constexpr uint16_t kEquipmentVideoMono = 0x0030;

bool IsTextMode(uint8_t mode) { return mode <= kModeText80 || mode == kModeMonoText; }

bool AdapterHasMode(VideoAdapter a, uint8_t mode) {
  if (!IsTextMode(mode)) return false;
  if (a == VideoAdapter::kMda) return mode == kModeMonoText;
  if (a == VideoAdapter::kCga) return mode != kModeMonoText;
  return true;
}

uint32_t VideoMemoryBytes(VideoAdapter a) {
  switch (a) {
    case VideoAdapter::kMda:
      return kMdaMemory;
    case VideoAdapter::kCga:
      return kCgaMemory;
    default:
      return kEgaTextMemory;
  }
}

int ScanLines(VideoAdapter a) { return a == VideoAdapter::kVga ? kScanLinesVga : kScanLinesEga; }

uint8_t DefaultFontHeight(VideoAdapter a) {
  return a == VideoAdapter::kVga ? kFontHeightVga : kFontHeightEga;
}

uint8_t ModeControl(uint8_t mode) {
  switch (mode) {
    case kModeText40Grey:
      return kModeControl40Grey;
    case kModeText40:
      return kModeControl40;
    case kModeText80Grey:
      return kModeControl80Grey;
    default:
      return kModeControl80;
  }
}

void ClearVideoMemory(uint16_t segment, uint32_t bytes) {
  for (uint32_t i = 0; i < bytes; i += 2) {
    uint8_t* cell = MemoryAt(Linear(segment, 0) + i);
    cell[0] = kBlank;
    cell[1] = kNormalAttr;
  }
}

void UpdateEquipmentVideo(VideoAdapter a) {
  uint16_t bits = a == VideoAdapter::kMda   ? kEquipmentVideoMono
                  : a == VideoAdapter::kCga ? kEquipmentVideoColour80
                                            : kEquipmentVideoEga;
  SetBdaWord(kBdaEquipment, uint16_t((BdaWord(kBdaEquipment) & ~kEquipmentVideoMask) | bits));
}

}  // namespace

uint8_t Crtc::ReadPort(uint16_t port) {
  if ((port & 1) == 0) return index;
  return index < kCrtcRegisters ? regs[index] : kFloatingBus;
}

void Crtc::WritePort(uint16_t port, uint8_t value) {
  if ((port & 1) == 0) {
    index = value;
  } else if (index < kCrtcRegisters) {
    regs[index] = value;
  }
}

VideoState& Video() { return MachinePartOf<VideoState>(); }

bool IsEgaOrVga() {
  VideoAdapter a = Video().adapter;
  return a == VideoAdapter::kEga || a == VideoAdapter::kVga;
}

uint8_t VideoMode() { return BdaByte(kBdaVideoMode); }
int TextColumns() { return BdaWord(kBdaColumns); }
int TextRows() { return IsEgaOrVga() ? BdaByte(kBdaRowsMinusOne) + 1 : kStandardRows; }
uint16_t TextSegment() {
  return VideoMode() == kModeMonoText ? kMonoTextSegment : kColourTextSegment;
}
uint8_t ActivePage() { return BdaByte(kBdaActivePage); }

int PageCount() {
  uint32_t pageSize = BdaWord(kBdaPageSize);
  if (pageSize == 0) return 1;
  uint32_t pages = VideoMemoryBytes(Video().adapter) / pageSize;
  if (pages < 1) return 1;
  return pages > uint32_t(kVideoPages) ? kVideoPages : int(pages);
}

uint16_t PageOffset(uint8_t page) { return uint16_t(page * BdaWord(kBdaPageSize)); }

void SetCursorType(uint16_t startEnd) {
  SetBdaWord(kBdaCursorType, startEnd);
  Crtc& c = Video().crtc;
  c.regs[kCrtcCursorStart] = uint8_t(startEnd >> 8);
  c.regs[kCrtcCursorEnd] = uint8_t(startEnd & 0xFF);
}

bool SetVideoMode(uint8_t modeAndFlags) {
  VideoState& v = Video();
  uint8_t mode = modeAndFlags & ~kModeNoClearBit;
  if (!AdapterHasMode(v.adapter, mode)) return false;
  bool mono = mode == kModeMonoText;
  bool wide = mode >= kModeText80Grey;
  SetBdaByte(kBdaVideoMode, mode);
  SetBdaWord(kBdaColumns, wide ? 80 : 40);
  SetBdaWord(kBdaPageSize, wide ? kPageSize80 : kPageSize40);
  SetBdaWord(kBdaPageStart, 0);
  for (int p = 0; p < kVideoPages; ++p) SetBdaWord(uint16_t(kBdaCursorPositions + 2 * p), 0);
  SetBdaByte(kBdaActivePage, 0);
  SetBdaWord(kBdaCrtcBase, mono ? kCrtcMono : kCrtcColour);
  SetBdaByte(kBdaModeControl, ModeControl(mode));
  SetBdaByte(kBdaPalette, kPaletteDefault);
  SetCursorType(mono ? kCursorMono : kCursorColour);
  if (IsEgaOrVga()) {
    uint8_t height =
        mono && v.adapter == VideoAdapter::kEga ? kFontHeightEga : DefaultFontHeight(v.adapter);
    SetBdaByte(kBdaRowsMinusOne, kStandardRows - 1);
    SetBdaWord(kBdaCharHeight, height);
    uint8_t info = kEgaInfoMemory256K;
    if (mono) info |= kEgaInfoMono;
    if (modeAndFlags & kModeNoClearBit) info |= kEgaInfoNoClear;
    SetBdaByte(kBdaEgaInfo, info);
    SetBdaByte(kBdaEgaSwitches, mono ? kEgaSwitchesMono : kEgaSwitchesColour);
  }
  Crtc& c = v.crtc;
  c.regs[kCrtcStartHigh] = c.regs[kCrtcStartLow] = 0;
  c.regs[kCrtcCursorHigh] = c.regs[kCrtcCursorLow] = 0;
  if (!(modeAndFlags & kModeNoClearBit)) {
    ClearVideoMemory(TextSegment(), VideoMemoryBytes(v.adapter));
  }
  return true;
}

bool LoadTextFont(uint8_t charHeight) {
  if (!IsEgaOrVga()) return false;
  VideoState& v = Video();
  // The EGA has no 8x16 font in ROM: it loads its 8x14 one.
  if (v.adapter == VideoAdapter::kEga && charHeight == kFontHeightVga) charHeight = kFontHeightEga;
  int rows = ScanLines(v.adapter) / charHeight;
  SetBdaByte(kBdaRowsMinusOne, uint8_t(rows - 1));
  SetBdaWord(kBdaCharHeight, charHeight);
  SetBdaWord(kBdaPageSize, uint16_t(rows * TextColumns() * 2));
  // The cursor keeps to the bottom two lines of the new character cell.
  if (charHeight == kFontHeight8x8) {
    SetCursorType(kCursorColour);
  } else {
    SetCursorType(VideoMode() == kModeMonoText ? kCursorMono : kCursorColour);
  }
  return true;
}

void InstallVideo() {
  auto state = std::make_unique<VideoState>();
  state->adapter = TheMachine().config.video;
  VideoState& v = InstallMachinePart(std::move(state));
  AttachIo(kCrtcMono, 2, &v.crtc);
  AttachIo(kCrtcColour, 2, &v.crtc);
  UpdateEquipmentVideo(v.adapter);
  SetVideoMode(v.adapter == VideoAdapter::kMda ? kModeMonoText : kModeText80);
}

}  // namespace pc
