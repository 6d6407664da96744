// Int 10h: the video services for text modes.
#include "pc/bios/bios_data.h"
#include "pc/bios/bios_parts.h"
#include "pc/bios/video.h"
#include "pc/bios/video_state.h"
#include "pc/core/interrupts.h"

namespace pc {

namespace {

constexpr uint8_t kInterruptVideo = 0x10;

// Functions (AH).
constexpr uint8_t kSetMode = 0x00;
constexpr uint8_t kSetCursorType = 0x01;
constexpr uint8_t kSetCursorPosition = 0x02;
constexpr uint8_t kGetCursorPosition = 0x03;
constexpr uint8_t kSelectPage = 0x05;
constexpr uint8_t kScrollUp = 0x06;
constexpr uint8_t kScrollDown = 0x07;
constexpr uint8_t kReadCharAttr = 0x08;
constexpr uint8_t kWriteCharAttr = 0x09;
constexpr uint8_t kWriteChar = 0x0A;
constexpr uint8_t kTeletype = 0x0E;
constexpr uint8_t kGetMode = 0x0F;
constexpr uint8_t kCharacterGenerator = 0x11;
constexpr uint8_t kAlternateSelect = 0x12;
constexpr uint8_t kDisplayCombination = 0x1A;

// Character generator subfunctions (AL); 0xh and 1xh load the same fonts.
constexpr uint8_t kFontSubfunctionMask = 0x0F;
constexpr uint8_t kLoadFont8x14 = 0x01;
constexpr uint8_t kLoadFont8x8 = 0x02;
constexpr uint8_t kLoadFont8x16 = 0x04;
constexpr uint8_t kFontInformation = 0x30;

constexpr uint8_t kGetEgaInfo = 0x10;  // BL of function 12h
constexpr uint8_t kEgaMemory256K = 0x03;

constexpr uint8_t kGetCombination = 0x00;
constexpr uint8_t kCombinationSupported = 0x1A;
constexpr uint8_t kDisplayVgaColour = 0x08;
constexpr uint8_t kDisplayVgaMono = 0x07;

void WriteRepeated(const Regs& r, bool withAttr) {
  uint8_t page = r.bh();
  int cols = TextColumns();
  int cells = TextRows() * cols;
  int at = CursorRowOf(page) * cols + CursorColumnOf(page);
  // The count runs on through the following cells; it stops at the end of the page.
  for (int i = 0; i < r.cx && at + i < cells; ++i) {
    int row = (at + i) / cols, col = (at + i) % cols;
    if (withAttr) {
      WriteCell(page, row, col, r.al(), r.bl());
    } else {
      WriteCharOnly(page, row, col, r.al());
    }
  }
}

void CharacterGenerator(Regs& r) {
  if (r.al() == kFontInformation) {
    if (!IsEgaOrVga()) return;
    r.cx = BdaWord(kBdaCharHeight);
    r.set_dl(uint8_t(TextRows() - 1));
    return;
  }
  switch (r.al() & kFontSubfunctionMask) {
    case kLoadFont8x14:
      LoadTextFont(14);
      break;
    case kLoadFont8x8:
      LoadTextFont(8);
      break;
    case kLoadFont8x16:
      LoadTextFont(16);
      break;
    default:
      break;
  }
}

// CGA and MDA have no function 12h: the registers come back as they went
// in, which is how programs tell an EGA from the older cards.
void AlternateSelect(Regs& r) {
  if (r.bl() != kGetEgaInfo || !IsEgaOrVga()) return;
  uint8_t switches = BdaByte(kBdaEgaSwitches);
  r.set_bh(BdaWord(kBdaCrtcBase) == kCrtcMono ? 1 : 0);
  r.set_bl(kEgaMemory256K);
  r.set_ch(switches >> 4);
  r.set_cl(switches & 0x0F);
}

void DisplayCombination(Regs& r) {
  if (Video().adapter != VideoAdapter::kVga) return;
  if (r.al() == kGetCombination) {
    r.set_bl(VideoMode() == kModeMonoText ? kDisplayVgaMono : kDisplayVgaColour);
    r.set_bh(0);
  }
  r.set_al(kCombinationSupported);
}

void VideoServices(Regs& r) {
  switch (r.ah()) {
    case kSetMode:
      SetVideoMode(r.al());
      break;
    case kSetCursorType:
      SetCursorType(r.cx);
      break;
    case kSetCursorPosition:
      SetCursorPosition(r.bh(), r.dh(), r.dl());
      break;
    case kGetCursorPosition:
      r.set_dh(CursorRowOf(r.bh()));
      r.set_dl(CursorColumnOf(r.bh()));
      r.cx = BdaWord(kBdaCursorType);
      break;
    case kSelectPage:
      if (r.al() < PageCount()) {
        SetBdaByte(kBdaActivePage, r.al());
        SetBdaWord(kBdaPageStart, PageOffset(r.al()));
        Crtc& c = Video().crtc;
        uint16_t start = uint16_t(PageOffset(r.al()) / 2);
        c.regs[kCrtcStartHigh] = uint8_t(start >> 8);
        c.regs[kCrtcStartLow] = uint8_t(start & 0xFF);
        SetCursorPosition(r.al(), CursorRowOf(r.al()), CursorColumnOf(r.al()));
      }
      break;
    case kScrollUp:
      ScrollUp(ActivePage(), r.al(), r.bh(), r.ch(), r.cl(), r.dh(), r.dl());
      break;
    case kScrollDown:
      ScrollDown(ActivePage(), r.al(), r.bh(), r.ch(), r.cl(), r.dh(), r.dl());
      break;
    case kReadCharAttr:
      r.ax = ReadCell(r.bh(), CursorRowOf(r.bh()), CursorColumnOf(r.bh()));
      break;
    case kWriteCharAttr:
      WriteRepeated(r, true);
      break;
    case kWriteChar:
      WriteRepeated(r, false);
      break;
    case kTeletype:
      TeletypeChar(r.al());
      break;
    case kGetMode:
      r.set_al(uint8_t(VideoMode() | (BdaByte(kBdaEgaInfo) & kModeNoClearBit)));
      r.set_ah(uint8_t(TextColumns()));
      r.set_bh(ActivePage());
      break;
    case kCharacterGenerator:
      CharacterGenerator(r);
      break;
    case kAlternateSelect:
      AlternateSelect(r);
      break;
    case kDisplayCombination:
      DisplayCombination(r);
      break;
    default:
      break;
  }
}

}  // namespace

void InstallVideoServices() {
  SetVector(kInterruptVideo, AllocateNativeStub(VideoServices, "video services"));
}

}  // namespace pc
