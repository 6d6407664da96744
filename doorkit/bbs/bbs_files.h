// The BBS's files for the node: where they are, the drop file and the node
// configuration read at start-up, and the conference list read on demand.
#pragma once
#include <cstdint>
#include <string_view>

#include "base/pstring.h"

// The highest conference number the conference list can hold.
constexpr uint8_t kMaxConference = 200;

// DoorSession.bbsDirectory from PCEXPRESS, with a "\" added unless the value
// already ends in a separator ("\" or, for a host path, "/"); empty when the
// variable is empty or missing, so the files are then looked for in the
// current directory.
void FindBbsDirectory();
// bbsDirectory + base + the node digit (for example PCEDOOR.DA3).
PString NodeFileName(std::string_view base);

// Each reads the first record of its file when the file is there and opens
// within its attempts, and reports only through dropFileLoaded and
// configLoaded. A file shorter than a record is taken as read, the missing
// bytes as zeros. ReadDropFile also takes the call's start time. When the
// program was given a text drop file (text_drop_file.h), ReadDropFile reads
// that instead and ReadBbsConfig nothing.
void ReadDropFile();
void ReadBbsConfig();

// Fills conferenceRecord with conference k (0 and 1 are both the first
// record). True when the whole record was read; otherwise conferenceRecord is
// left as it was: above 200, without the list, or past its end, or with a
// text drop file (the list is not read then).
bool LoadConference(uint8_t k);

constexpr std::string_view kDropFileBase = "PCEDOOR.DA";
constexpr std::string_view kConfigFileBase = "EXPRESS.CF";
constexpr std::string_view kConferenceFileName = "CONFER.CFG";
