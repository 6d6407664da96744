// Building the kit's drop record and configuration from the text of a drop
// file of another BBS, with no DOS in between (the reading is
// text_drop_file.h's). Every field the format does not carry stays empty,
// so the macros and the status bar show nothing for it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/util/drop_file_text.h"

// What a file of no known name is.
constexpr std::string_view kUnknownDropFileText = "is not DOOR32.SYS, DOOR.SYS or DORINFOn.DEF";

struct TextDropRecords {
  uint8_t* drop;    // kDropRecordSize bytes
  uint8_t* config;  // kConfigRecordSize bytes
};

// Zeroes both records and fills them from the file's text. Returns "" or
// what is wrong with the file ("line 9 (minutes left) is not a whole
// number"): too few lines, or a line the door runs by (the line, the node,
// the minutes left, the emulation) that does not say what it must. A line
// the door only shows that holds no whole number leaves its field empty.
std::string BuildFromTextDropFile(pc::DropFileName name, std::string_view text,
                                  const TextDropRecords& records);
