#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "comm/modem.h"

namespace {

// Each table lies behind a length-prefixed label and is zero-filled to its
// size, so a sysop can find and patch it in the program file.
constexpr size_t kLabelBytes = 16;
template <size_t Size>
struct LabelledTable {
  uint8_t label[kLabelBytes];  // length byte, then the text
  uint8_t bytes[Size];
};

template <size_t Size>
constexpr LabelledTable<Size> Labelled(std::string_view label) {
  LabelledTable<Size> t{};
  t.label[0] = uint8_t(label.size());
  for (size_t i = 0; i < label.size() && i + 1 < kLabelBytes; ++i)
    t.label[i + 1] = uint8_t(label[i]);
  return t;
}

struct CommandEntry {
  uint8_t code, flags;
  std::string_view text;
};
struct ResponseEntry {
  std::string_view text;
  uint8_t code;
};
struct CodeEntry {
  uint8_t numeric;
  uint16_t speedBits;
  uint8_t result;
};

constexpr size_t kCommandTableBytes = 110;
constexpr size_t kResponseTableBytes = 120;
constexpr size_t kCodeTableBytes = 60;

constexpr CommandEntry kCommands[] = {
    {1, 7, "A"},  {2, 0, "A/"}, {3, 3, "C"},   {4, 15, "D"},  {5, 3, "E"},
    {6, 3, "F"},  {7, 3, "H"},  {8, 3, "M"},   {9, 3, "O"},   {10, 3, "Q"},
    {11, 3, "S"}, {12, 3, "S"}, {13, 3, "P"},  {14, 3, "V"},  {15, 3, "X"},
    {16, 3, "Z"}, {17, 3, "T"}, {19, 3, "&C"}, {20, 3, "&D"}, {21, 0, "+++"},
};
constexpr ResponseEntry kResponses[] = {
    {"CONNECT", 1}, {"NO CARRIER", 3}, {"ERROR", 4}, {"NO DIAL", 6}, {"NO TONE", 6},
    {"BUSY", 7},    {"NO ANSWER", 8},  {"VOICE", 9}, {"RING", 2},    {"OK", 0},
};
constexpr CodeEntry kCodes[] = {
    {0, 0, 0}, {1, 2, 1}, {2, 0, 2}, {3, 0, 3},  {4, 0, 4},   {5, 8, 1},
    {6, 0, 6}, {7, 0, 7}, {8, 0, 8}, {9, 0, 99}, {10, 16, 1}, {255, 0, 0},
};

constexpr auto kCommandTable = [] {
  auto t = Labelled<kCommandTableBytes>("hayes commands");
  size_t at = 0;
  for (const CommandEntry& e : kCommands) {
    t.bytes[at++] = uint8_t(e.text.size() + 2);
    t.bytes[at++] = e.flags;
    for (char c : e.text) t.bytes[at++] = uint8_t(c);
    t.bytes[at++] = e.code;
  }
  return t;
}();

constexpr auto kResponseTable = [] {
  auto t = Labelled<kResponseTableBytes>("hayes responses");
  size_t at = 0;
  for (const ResponseEntry& e : kResponses) {
    t.bytes[at++] = uint8_t(e.text.size() + 1);
    for (char c : e.text) t.bytes[at++] = uint8_t(c);
    t.bytes[at++] = e.code;
  }
  return t;
}();

constexpr auto kCodeTable = [] {
  auto t = Labelled<kCodeTableBytes>("hayes codes");
  size_t at = 0;
  for (const CodeEntry& e : kCodes) {
    t.bytes[at++] = e.numeric;
    t.bytes[at++] = uint8_t(e.speedBits >> 8);
    t.bytes[at++] = uint8_t(e.speedBits & 0xFF);
    t.bytes[at++] = e.result;
  }
  return t;
}();

}  // namespace

const uint8_t* const kHayesCommands = kCommandTable.bytes;
const uint8_t* const kHayesResponses = kResponseTable.bytes;
const uint8_t* const kHayesCodes = kCodeTable.bytes;

uint16_t defaultResponseTicks = 182;
uint16_t defaultLongResponseTicks = 1092;
uint16_t defaultShortWaitTicks = 2;
char defaultSpeedTerminator = '/';
uint16_t interCharDelayMs = 10;
int32_t dtrDropTicks = 8;
