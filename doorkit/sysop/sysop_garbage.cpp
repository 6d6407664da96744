// Alt-G: line noise for the caller. The generator is the kit's own and is
// never seeded, so each run of the door sends the same sequence.
#include <cstdint>

#include "doorkit/output/output.h"
#include "doorkit/sysop/sysop_actions.h"

namespace {

constexpr uint32_t kMultiplier = 1664525;
constexpr uint32_t kIncrement = 1013904223;
constexpr int kHighWordShift = 32;

constexpr uint32_t kFewestCharacters = 8;
constexpr uint32_t kExtraCharacters = 15;  // 0 to 14 more
constexpr uint32_t kFirstCode = 33;
constexpr uint32_t kCodeCount = 222;  // 21h to FEh

uint32_t garbageSeed = 0;

// 0 to range - 1, from the generator's high bits.
uint32_t RandomBelow(uint32_t range) {
  garbageSeed = garbageSeed * kMultiplier + kIncrement;
  return static_cast<uint32_t>((uint64_t{garbageSeed} * range) >> kHighWordShift);
}

}  // namespace

void SendGarbage() {
  uint32_t count = kFewestCharacters + RandomBelow(kExtraCharacters);
  for (uint32_t i = 0; i < count; ++i) {
    char code = static_cast<char>(kFirstCode + RandomBelow(kCodeCount));
    WriteText(PString(std::string_view(&code, 1)));
  }
}
