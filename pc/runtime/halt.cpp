#include <cstdint>

#include "pc/runtime/exit.h"

// The first byte of the program image, placed by the linker.
extern "C" char __executable_start;

namespace pc {

ExitProcedure exitProc = nullptr;
int exitCode = 0;
FarPtr errorAddr{};

void Halt(int level) {
  exitCode = level;
  errorAddr = FarPtr{};
  throw HaltUnwind{};
}

void RunError(int code) { RunErrorAt(code, CodeAddressOf(__builtin_return_address(0))); }

void RunErrorAt(int code, FarPtr address) {
  exitCode = code;
  errorAddr = address.IsNull() ? FarPtr{0, 1} : address;
  throw HaltUnwind{};
}

FarPtr CodeAddressOf(const void* code) {
  constexpr int kSegmentShift = 16;
  uintptr_t offset = uintptr_t(code) - uintptr_t(&__executable_start);
  FarPtr at{uint16_t(offset >> kSegmentShift), uint16_t(offset)};
  if (at.IsNull()) at.offset = 1;
  return at;
}

}  // namespace pc
