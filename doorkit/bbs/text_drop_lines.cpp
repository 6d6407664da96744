#include "doorkit/bbs/text_drop_lines.h"

#include <algorithm>
#include <climits>

#include "base/text_helpers.h"
#include "doorkit/bbs/record_fields.h"
#include "pc/util/parse_integer.h"

namespace {

constexpr std::string_view kComPrefix = "COM";
constexpr char kComSuffix = ':';
constexpr int64_t kMaxComPort = 255;
// mm/dd/yyyy: a year of four digits after two parts of two.
constexpr size_t kLongDateChars = 10;
constexpr size_t kLongYearAt = 6;
constexpr size_t kCenturyDigits = 2;

constexpr BbsField kUser = BbsFieldNamed(kDropFields, "user");
constexpr BbsField kPort = BbsFieldNamed(kDropFields, "port");
constexpr BbsField kNode = BbsFieldNamed(kDropFields, "node");
constexpr BbsField kTimeLeft = BbsFieldNamed(kDropFields, "timeleft");
constexpr BbsField kAnsi = BbsFieldNamed(kDropFields, "ansi");
constexpr BbsField kLocal = BbsFieldNamed(kDropFields, "local");
constexpr BbsField kDriver = BbsFieldNamed(kDropFields, "driver");
// Any driver byte but the FOSSIL's: the UART driver.
constexpr uint8_t kUartDriverByte = 0;

struct Range {
  int64_t low;
  int64_t high;
};

Range RangeOf(BbsFieldType type) {
  switch (type) {
    case BbsFieldType::kByte:
      return {0, UINT8_MAX};
    case BbsFieldType::kWord:
      return {0, UINT16_MAX};
    case BbsFieldType::kSignedWord:
      return {INT16_MIN, INT16_MAX};
    case BbsFieldType::kDword:
    case BbsFieldType::kString:
      break;
  }
  return {INT32_MIN, INT32_MAX};
}

}  // namespace

std::string_view DropLines::Text(int n) const {
  if (n < 1 || n > count()) return {};
  return pc::TrimBlanks(lines_[size_t(n - 1)]);
}

int64_t DropLines::Required(int n, std::string_view what, int64_t low, int64_t high) {
  std::optional<int64_t> value = pc::ParseInteger(Text(n), low, high);
  if (value) return *value;
  if (pc::ParseInteger(Text(n), INT64_MIN, INT64_MAX)) {
    Fault(n, what, "is out of range (" + std::to_string(low) + " to " + std::to_string(high) + ")");
  } else {
    Fault(n, what, "is not a whole number");
  }
  return 0;
}

uint8_t DropLines::ComPort(int n, std::string_view what) {
  std::string_view text = Text(n);
  if (!text.empty() && text.back() == kComSuffix) text.remove_suffix(1);
  std::optional<int64_t> port;
  if (UpperText(PString(text.substr(0, kComPrefix.size()))).view() == kComPrefix)
    port = pc::ParseInteger(text.substr(kComPrefix.size()), 0, kMaxComPort);
  if (!port) {
    Fault(n, what, "is not COM0: to COM255:");
    return 0;
  }
  return uint8_t(*port);
}

std::optional<int64_t> DropLines::Shown(int n) const {
  return pc::ParseInteger(Text(n), INT64_MIN, INT64_MAX);
}

void DropLines::Fault(int n, std::string_view what, std::string_view problem) {
  if (!fault_.empty()) return;
  fault_ = "line " + std::to_string(n) + " (" + std::string(what) + ") " + std::string(problem);
}

void DropLines::FileFault(std::string problem) {
  if (fault_.empty()) fault_ = std::move(problem);
}

void PutText(uint8_t* record, uint16_t recordSize, const BbsField& field, std::string_view text) {
  SetRecordString(record, recordSize, field.offset, field.maxLength, PString(text));
}

void PutNumber(uint8_t* record, uint16_t recordSize, const BbsField& field, int64_t value) {
  Range range = RangeOf(field.type);
  value = std::clamp(value, range.low, range.high);
  switch (field.type) {
    case BbsFieldType::kByte:
      SetRecordByte(record, recordSize, field.offset, uint8_t(value));
      break;
    case BbsFieldType::kWord:
    case BbsFieldType::kSignedWord:
      SetRecordWord(record, recordSize, field.offset, uint16_t(value));
      break;
    case BbsFieldType::kDword:
      SetRecordDword(record, recordSize, field.offset, int32_t(value));
      break;
    case BbsFieldType::kString:
      break;
  }
}

void PutShownNumber(uint8_t* record, uint16_t recordSize, const BbsField& field,
                    std::optional<int64_t> value, int64_t multiplier) {
  if (!value) return;
  // Held to the field before the product can overflow.
  int64_t limit = RangeOf(field.type).high / multiplier + 1;
  PutNumber(record, recordSize, field, std::clamp(*value, -limit, limit) * multiplier);
}

void PutDate(uint8_t* record, uint16_t recordSize, const BbsField& field, std::string_view date) {
  bool longYear =
      date.size() == kLongDateChars && std::all_of(date.begin() + kLongYearAt, date.end(), IsDigit);
  if (longYear) {
    std::string shortDate(date.substr(0, kLongYearAt));
    shortDate += date.substr(kLongYearAt + kCenturyDigits);
    PutText(record, recordSize, field, shortDate);
    return;
  }
  PutText(record, recordSize, field, date);
}

void PutCommonFacts(const TextDropRecords& records, const CommonDropFacts& facts) {
  PutText(records.drop, kDropRecordSize, kUser, facts.alias.empty() ? facts.realName : facts.alias);
  PutNumber(records.drop, kDropRecordSize, kPort, facts.port);
  PutNumber(records.drop, kDropRecordSize, kLocal, facts.port == 0 ? 1 : 0);
  PutNumber(records.drop, kDropRecordSize, kDriver, kUartDriverByte);
  PutNumber(records.drop, kDropRecordSize, kTimeLeft, facts.minutesLeft);
  PutNumber(records.drop, kDropRecordSize, kAnsi, facts.ansi ? 1 : 0);
  PutNumber(records.drop, kDropRecordSize, kNode, facts.node);
}
