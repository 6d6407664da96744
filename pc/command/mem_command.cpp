// MEM: conventional memory and the largest program that would run, then
// free expanded memory (int 67h) and extended memory (the XMS driver) when
// their drivers are there, so the sysop sees what a swap gave back.
#include <cstdio>
#include <cstring>

#include "pc/command/dos_calls.h"
#include "pc/command/shell.h"
#include "pc/core/interrupts.h"
#include "pc/core/memory.h"

namespace pc::command {

namespace {

constexpr uint8_t kMemorySizeVector = 0x12;
constexpr uint8_t kEmsVector = 0x67;
constexpr uint8_t kEmsPageCounts = 0x42;
constexpr uint8_t kEmsOk = 0x00;
constexpr uint32_t kEmsPageBytes = 16384;
// An expanded-memory driver's segment carries its device name at 0Ah.
constexpr uint16_t kEmsNameOffset = 0x000A;
constexpr char kEmsName[] = "EMMXXXX0";
constexpr uint8_t kMultiplexVector = 0x2F;
constexpr uint16_t kXmsInstalled = 0x4300;
constexpr uint8_t kXmsPresent = 0x80;
constexpr uint16_t kXmsEntry = 0x4310;
constexpr uint8_t kXmsQueryFree = 0x08;
constexpr uint32_t kKilobyte = 1024;
constexpr uint32_t kParagraph = 16;

std::string Line(uint32_t bytes, const char* what) {
  char text[96];
  std::snprintf(text, sizeof text, "%10u %s\r\n", unsigned(bytes), what);
  return text;
}

bool EmsPresent() {
  FarPtr vector = GetVector(kEmsVector);
  char name[sizeof kEmsName - 1];
  CopyFromMemory(vector.segment, kEmsNameOffset, name, sizeof name);
  return std::memcmp(name, kEmsName, sizeof name) == 0;
}

}  // namespace

void RunMem(Shell& shell, std::string_view args) {
  Regs size;
  CallInterrupt(kMemorySizeVector, size);
  std::string out = "\r\n";
  out += Line(uint32_t(size.ax) * kKilobyte, "bytes total conventional memory");
  out += Line(uint32_t(LargestFreeBlock()) * kParagraph, "largest executable program size");
  if (EmsPresent()) {
    Regs r;
    r.set_ah(kEmsPageCounts);
    CallInterrupt(kEmsVector, r);
    if (r.ah() == kEmsOk) {
      out += "\r\n";
      out += Line(uint32_t(r.dx) * kEmsPageBytes, "bytes total EMS memory");
      out += Line(uint32_t(r.bx) * kEmsPageBytes, "bytes free EMS memory");
    }
  }
  Regs x;
  x.ax = kXmsInstalled;
  CallInterrupt(kMultiplexVector, x);
  if (x.al() == kXmsPresent) {
    Regs e;
    e.ax = kXmsEntry;
    CallInterrupt(kMultiplexVector, e);
    Regs q;
    q.set_ah(kXmsQueryFree);
    CallFar({e.es, e.bx}, q);
    out += "\r\n";
    out += Line(uint32_t(q.dx) * kKilobyte, "bytes available XMS memory");
    out += Line(uint32_t(q.ax) * kKilobyte, "largest available XMS block");
  }
  Out(out);
}

}  // namespace pc::command
