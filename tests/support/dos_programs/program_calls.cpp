#include "tests/support/dos_programs/program_calls.h"

#include <algorithm>
#include <stdexcept>

#include "pc/core/interrupts.h"
#include "pc/core/memory.h"
#include "pc/dos/native_program.h"
#include "tests/support/dos_programs/dos_programs.h"

namespace testprograms {

namespace {

constexpr uint16_t kWorkArea = 0x140;  // behind the image at 100h
constexpr uint16_t kWorkBytes = 0x80;
constexpr size_t kLongestEnvironment = 32768;

pc::Regs Call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, uint16_t ds = 0) {
  pc::Regs r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  r.ds = ds;
  pc::MsDos(r);
  return r;
}

}  // namespace

std::string EnvironmentBlock::Value(const std::string& name) const {
  for (const std::string& s : strings) {
    if (s.size() > name.size() && s.compare(0, name.size(), name) == 0 && s[name.size()] == '=') {
      return s.substr(name.size() + 1);
    }
  }
  return {};
}

EnvironmentBlock ReadEnvironment(uint16_t segment) {
  EnvironmentBlock block;
  if (segment == 0) return block;
  uint16_t at = 0;
  auto text = [&] {
    std::string s;
    while (at < kLongestEnvironment && pc::PeekByte(segment, at) != 0)
      s += char(pc::PeekByte(segment, at++));
    ++at;
    return s;
  };
  for (std::string s = text(); !s.empty(); s = text()) block.strings.push_back(s);
  at = uint16_t(at + 2);  // the count of strings that follow
  block.program = text();
  return block;
}

bool HandleOpen(uint16_t handle) { return !Call(0x4400, handle).carry(); }

uint16_t LargestFreeBlock() { return Call(0x4800, 0xFFFF).bx; }

int CreateFile(uint16_t psp, const std::string& name) {
  if (name.size() >= kWorkBytes) return -2;
  pc::CopyToMemory(psp, kWorkArea, name.data(), uint32_t(name.size()));
  pc::PokeByte(psp, uint16_t(kWorkArea + name.size()), 0);
  pc::Regs r = Call(0x3C00, 0, 0, kWorkArea, psp);
  return r.carry() ? -int(r.ax) : int(r.ax);
}

void WriteAll(uint16_t psp, uint16_t handle, const std::string& bytes) {
  for (size_t at = 0; at < bytes.size(); at += kWorkBytes) {
    uint16_t count = uint16_t(std::min<size_t>(kWorkBytes, bytes.size() - at));
    pc::CopyToMemory(psp, kWorkArea, bytes.data() + at, count);
    Call(0x4000, handle, count, kWorkArea, psp);
  }
}

void CloseFile(uint16_t handle) { Call(0x3E00, handle); }

void EndWith(uint8_t exitCode) {
  Call(uint16_t(0x4C00 | exitCode));
  throw std::logic_error("4Ch returned");
}

uint8_t FillProgram(uint16_t psp) {
  // Its own block, from behind the work area to its end.
  uint16_t size = pc::PeekWord(uint16_t(psp - 1), 3);
  for (uint32_t at = kWorkArea; at < uint32_t(size) * 16; ++at) {
    pc::PokeByte(uint16_t(psp + at / 16), uint16_t(at % 16), kFillByte);
  }
  for (uint16_t largest = LargestFreeBlock(); largest > 0; largest = LargestFreeBlock()) {
    pc::Regs r = Call(0x4800, largest);
    if (r.carry()) break;
    for (uint32_t at = 0; at < uint32_t(largest) * 16; ++at) {
      pc::PokeByte(uint16_t(r.ax + at / 16), uint16_t(at % 16), kFillByte);
    }
  }
  return 0;
}

void ServeTestPrograms() {
  pc::ServeNativeProgram("REPORT.COM", ReportProgram);
  pc::ServeNativeProgram("FILLMEM.COM", FillProgram);
}

}  // namespace testprograms
