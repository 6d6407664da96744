// REPORT.COM: what a child of an exec sees.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "pc/core/interrupts.h"
#include "pc/core/memory.h"
#include "tests/support/dos_programs/dos_programs.h"
#include "tests/support/dos_programs/program_calls.h"

namespace testprograms {

namespace {

constexpr uint16_t kPspEnvironment = 0x2C;
constexpr uint16_t kPspParent = 0x16;
constexpr uint16_t kPspHandleCount = 0x32;
constexpr uint16_t kPspFcb1 = 0x5C;
constexpr uint16_t kPspFcb2 = 0x6C;
constexpr uint16_t kPspTail = 0x80;
constexpr uint16_t kFcbNameChars = 11;
constexpr uint8_t kEmsInterrupt = 0x67;
constexpr uint16_t kEmmNameOffset = 0x0A;
constexpr std::string_view kEmmName = "EMMXXXX0";
constexpr uint16_t kKbPerEmsPage = 16;
constexpr uint8_t kEmsOk = 0;

std::string Hex(unsigned value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

std::string Fcb(uint16_t psp, uint16_t at) {
  std::string name;
  for (uint16_t i = 0; i < kFcbNameChars; ++i)
    name += char(pc::PeekByte(psp, uint16_t(at + 1 + i)));
  return Hex(pc::PeekByte(psp, at), 2) + " " + name;
}

std::string Tail(uint16_t psp) {
  std::string tail;
  uint8_t length = pc::PeekByte(psp, kPspTail);
  for (uint16_t i = 0; i < length; ++i) tail += char(pc::PeekByte(psp, uint16_t(kPspTail + 1 + i)));
  return tail;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  size_t at = 0;
  while ((at = text.find_first_not_of(' ', at)) != std::string::npos) {
    size_t end = text.find(' ', at);
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

unsigned EmsFreeKb() {
  pc::FarPtr handler = pc::GetVector(kEmsInterrupt);
  for (size_t i = 0; i < kEmmName.size(); ++i) {
    if (pc::PeekByte(handler.segment, uint16_t(kEmmNameOffset + i)) != uint8_t(kEmmName[i]))
      return 0;
  }
  pc::Regs r;
  r.ax = 0x4200;  // unallocated page count
  pc::CallInterrupt(kEmsInterrupt, r);
  return r.ah() == kEmsOk ? unsigned(r.bx) * kKbPerEmsPage : 0;
}

unsigned XmsFreeKb() {
  pc::Regs r;
  r.ax = 0x4300;  // installation check
  pc::CallInterrupt(0x2F, r);
  if (r.al() != 0x80) return 0;
  r = pc::Regs{};
  r.ax = 0x4310;  // the driver's entry
  pc::CallInterrupt(0x2F, r);
  pc::FarPtr entry{r.es, r.bx};
  r = pc::Regs{};
  r.ax = 0x0800;  // query free extended memory: AX largest, DX total (KB)
  pc::CallFar(entry, r);
  return r.dx;
}

}  // namespace

uint8_t ReportProgram(uint16_t psp) {
  std::vector<std::string> lines;
  lines.push_back("TAIL=" + Tail(psp));
  lines.push_back("FCB1=" + Fcb(psp, kPspFcb1));
  lines.push_back("FCB2=" + Fcb(psp, kPspFcb2));
  uint16_t env = pc::PeekWord(psp, kPspEnvironment);
  EnvironmentBlock block = ReadEnvironment(env);
  for (const std::string& s : block.strings) lines.push_back("ENV=" + s);
  lines.push_back("PROGRAM=" + block.program);
  lines.push_back("PARENT=" + Hex(pc::PeekWord(psp, kPspParent), 4));
  std::string handles;
  for (uint16_t h = 0; h < pc::PeekWord(psp, kPspHandleCount); ++h) {
    if (HandleOpen(h)) handles += (handles.empty() ? "" : " ") + std::to_string(h);
  }
  lines.push_back("HANDLES=" + handles);
  lines.push_back("LARGEST=" + std::to_string(LargestFreeBlock()));
  lines.push_back("EMS=" + std::to_string(EmsFreeKb()));
  lines.push_back("XMS=" + std::to_string(XmsFreeKb()));
  for (const std::string& number : Words(block.Value("VECTORS"))) {
    pc::FarPtr v = pc::GetVector(uint8_t(std::stoul(number, nullptr, 16)));
    lines.push_back("VECTOR " + number + "=" + Hex(v.segment, 4) + ":" + Hex(v.offset, 4));
  }

  std::string report;
  for (const std::string& line : lines) report += line + "\r\n";
  std::string target = block.Value("REPORT");
  uint16_t handle = 1;
  if (!target.empty()) {
    int created = CreateFile(psp, target);
    if (created < 0) return 1;
    handle = uint16_t(created);
  }
  WriteAll(psp, handle, report);
  if (handle != 1) CloseFile(handle);
  std::string exitCode = block.Value("EXITCODE");
  if (!exitCode.empty()) EndWith(uint8_t(std::stoi(exitCode)));
  return 0;
}

}  // namespace testprograms
