// What the three drop file formats share: reading numbered lines, with the
// first fault kept, and putting what they say into the records' fields.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doorkit/bbs/bbs_fields.h"
#include "doorkit/bbs/text_drop_build.h"

class DropLines {
 public:
  explicit DropLines(std::string_view text) : lines_(pc::DropFileLines(text)) {}

  int count() const { return int(lines_.size()); }
  // Line n (from 1) without the blanks at either end; empty past the end.
  std::string_view Text(int n) const;
  // A whole number of line n within low..high, for a line the door runs by:
  // anything else is the fault, and 0 is returned.
  int64_t Required(int n, std::string_view what, int64_t low, int64_t high);
  // The same for "COMn" or "COMn:" (COM0: no port, the caller is local).
  uint8_t ComPort(int n, std::string_view what);
  // A whole number of line n, for a field the door only shows; nothing when
  // the line holds none.
  std::optional<int64_t> Shown(int n) const;
  // Keeps the first fault: "line N (what) problem".
  void Fault(int n, std::string_view what, std::string_view problem);
  // Keeps a fault of the whole file unless one is kept.
  void FileFault(std::string problem);
  const std::string& fault() const { return fault_; }

 private:
  std::vector<std::string_view> lines_;
  std::string fault_;
};

// Into the drop record (kDropRecordSize) or the configuration
// (kConfigRecordSize): a text cut to its field, a number held to its
// field's range, a date of ten characters ending in a four-digit year with
// the year cut to two, so that it fits the record's "mm/dd/yy" slots.
void PutText(uint8_t* record, uint16_t recordSize, const BbsField& field, std::string_view text);
void PutNumber(uint8_t* record, uint16_t recordSize, const BbsField& field, int64_t value);
void PutShownNumber(uint8_t* record, uint16_t recordSize, const BbsField& field,
                    std::optional<int64_t> value, int64_t multiplier = 1);
void PutDate(uint8_t* record, uint16_t recordSize, const BbsField& field, std::string_view date);

// The fields every format fills alike: the caller's name (the alias when
// the file has one, else the real name), the line (port 0: local; any
// other: remote on that port through the UART driver), the minutes left,
// ANSI and the node.
struct CommonDropFacts {
  std::string_view realName;
  std::string_view alias;
  uint8_t port = 0;
  int64_t minutesLeft = 0;
  bool ansi = false;
  int64_t node = 0;
};
void PutCommonFacts(const TextDropRecords& records, const CommonDropFacts& facts);

// The builders of the three formats.
void BuildDoor32(DropLines& lines, const TextDropRecords& records);
void BuildDoorSys(DropLines& lines, const TextDropRecords& records);
void BuildDorInfo(DropLines& lines, uint8_t node, const TextDropRecords& records);

// Largest node number the drop record's node byte holds.
constexpr int64_t kMaxDropNode = 255;
constexpr int64_t kKilobyte = 1024;
