// Where the BBS keeps what the kit reads: the fields of the drop file, the
// node configuration, the conference list and the call counter, by offset.
// Every other byte of a record is the BBS's and is carried unchanged.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

enum class BbsFieldType : uint8_t {
  kString,  // a length byte, then the characters
  kByte,
  kWord,        // unsigned 16-bit, little-endian
  kSignedWord,  // signed 16-bit
  kDword,       // signed 32-bit
};

struct BbsField {
  std::string_view name;  // the name tools and tests use
  uint16_t offset;
  BbsFieldType type;
  // Longest text a string slot holds: it reaches at most to the next field the
  // kit uses, and never past the record.
  uint8_t maxLength;
};

struct BbsRecordKind {
  std::string_view name;
  uint16_t recordSize;
  std::span<const BbsField> fields;
};

constexpr uint16_t kDropRecordSize = 1704;
constexpr uint16_t kConfigRecordSize = 15211;
constexpr uint16_t kConferenceRecordSize = 718;
constexpr uint16_t kCallCounterRecordSize = 139;

// The computer-type names: 16-byte entries from this offset of the
// configuration record.
constexpr uint16_t kComputerTypeTable = 1232;
constexpr uint16_t kComputerTypeEntrySize = 16;
constexpr uint8_t kComputerTypeMaxLength = 15;

inline constexpr BbsField kDropFields[] = {
    {"user", 0, BbsFieldType::kString, 30},
    {"location", 31, BbsFieldType::kString, 46},
    {"phone", 78, BbsFieldType::kString, 15},
    {"lasttime", 94, BbsFieldType::kString, 8},
    {"lastdate", 103, BbsFieldType::kString, 8},
    {"firstdate", 112, BbsFieldType::kString, 8},
    {"birthdate", 121, BbsFieldType::kString, 255},
    {"posted", 1139, BbsFieldType::kWord, 0},
    {"received", 1141, BbsFieldType::kWord, 0},
    {"security", 1143, BbsFieldType::kWord, 0},
    {"lastconf", 1145, BbsFieldType::kWord, 0},
    {"calls", 1147, BbsFieldType::kWord, 0},
    {"uploads", 1149, BbsFieldType::kWord, 0},
    {"downloads", 1151, BbsFieldType::kWord, 0},
    {"ratio", 1153, BbsFieldType::kWord, 0},
    {"ratiotype", 1155, BbsFieldType::kWord, 0},
    {"screenlength", 1157, BbsFieldType::kWord, 0},
    {"computertype", 1159, BbsFieldType::kWord, 0},
    {"timeday", 1161, BbsFieldType::kWord, 0},
    {"downbytestoday", 1165, BbsFieldType::kDword, 0},
    {"upbytes", 1173, BbsFieldType::kDword, 0},
    {"downbytes", 1177, BbsFieldType::kDword, 0},
    {"kill", 1184, BbsFieldType::kByte, 0},
    {"vip", 1193, BbsFieldType::kByte, 0},
    {"comment", 1205, BbsFieldType::kString, 45},
    {"upbytesweek", 1251, BbsFieldType::kDword, 0},
    {"downbytesweek", 1255, BbsFieldType::kDword, 0},
    {"topupcps", 1260, BbsFieldType::kWord, 0},
    {"topdowncps", 1262, BbsFieldType::kWord, 0},
    {"bytecredit", 1264, BbsFieldType::kDword, 0},
    {"filecredit", 1268, BbsFieldType::kWord, 0},
    {"upbytesmonth", 1272, BbsFieldType::kDword, 0},
    {"downbytesmonth", 1276, BbsFieldType::kDword, 0},
    {"chatrequest", 1285, BbsFieldType::kByte, 0},
    {"port", 1306, BbsFieldType::kByte, 0},
    {"baud", 1307, BbsFieldType::kDword, 0},
    {"lockrate", 1311, BbsFieldType::kDword, 0},
    {"conference", 1315, BbsFieldType::kByte, 0},
    {"node", 1316, BbsFieldType::kByte, 0},
    {"timeleft", 1317, BbsFieldType::kSignedWord, 0},
    {"ansi", 1319, BbsFieldType::kByte, 0},
    {"local", 1383, BbsFieldType::kByte, 0},
    {"driver", 1384, BbsFieldType::kByte, 0},
};

inline constexpr BbsField kConfigFields[] = {
    {"board", 501, BbsFieldType::kString, 30},
    {"sysop", 532, BbsFieldType::kString, 255},
    {"displaydir", 1798, BbsFieldType::kString, 121},
    {"colour1", 1920, BbsFieldType::kString, 10},
    {"colour2", 1931, BbsFieldType::kString, 10},
    {"colour3", 1942, BbsFieldType::kString, 10},
    {"colour4", 1953, BbsFieldType::kString, 10},
    {"chatsysop", 3662, BbsFieldType::kString, 10},
    {"chatuser", 3673, BbsFieldType::kString, 10},
    {"irq", 5053, BbsFieldType::kByte, 0},
    {"base", 5054, BbsFieldType::kWord, 0},
    {"bbslocation", 5271, BbsFieldType::kString, 255},
};

inline constexpr BbsField kConferenceFields[] = {
    {"name", 0, BbsFieldType::kString, 16},
};

inline constexpr BbsField kCallCounterFields[] = {
    {"totalcalls", 0, BbsFieldType::kDword, 0},
    {"todaycalls", 17, BbsFieldType::kWord, 0},
};

inline constexpr BbsRecordKind kBbsRecordKinds[] = {
    {"drop", kDropRecordSize, kDropFields},
    {"config", kConfigRecordSize, kConfigFields},
    {"confer", kConferenceRecordSize, kConferenceFields},
    {"bbsdat", kCallCounterRecordSize, kCallCounterFields},
};
