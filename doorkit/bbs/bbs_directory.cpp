#include "console/format.h"
#include "doorkit/bbs/bbs_files.h"
#include "doorkit/session.h"
#include "shell/env_table.h"

namespace {
constexpr char kDosSeparator = '\\';
constexpr char kHostSeparator = '/';
}  // namespace

void FindBbsDirectory() {
  PString directory = GetEnvVar(PString("PCEXPRESS"));
  if (!directory.empty() && directory[directory.size() - 1] != kDosSeparator &&
      directory[directory.size() - 1] != kHostSeparator) {
    directory += kDosSeparator;
  }
  // A value too long for the field is cut; every file name in it is then
  // longer than a DOS name and never opens, so no other file is read instead.
  DoorSession.bbsDirectory = directory;
}

PString NodeFileName(std::string_view base) {
  return DoorSession.bbsDirectory + base + IntToStr(DoorSession.nodeNumber, 0);
}
