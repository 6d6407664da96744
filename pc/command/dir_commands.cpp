// CD/CHDIR, MD/MKDIR, RD/RMDIR and the drive change "D:".
#include "pc/command/dos_calls.h"
#include "pc/command/paths.h"
#include "pc/command/shell.h"
#include "pc/command/text.h"

namespace pc::command {

void RunCd(Shell& shell, std::string_view args) {
  std::vector<std::string> words = SplitWords(args);
  if (words.empty() || (words[0].size() == 2 && DriveOf(words[0]))) {
    // Only a drive (or none): its current directory is shown.
    uint8_t drive = words.empty() ? 0 : DriveOf(words[0]);
    std::optional<std::string> current = CurrentDirectory(drive);
    if (!current) return Out(kInvalidDrive);
    char letter = char('A' + (drive ? drive - 1 : CurrentDrive()));
    return Out(std::string(1, letter) + ":\\" + *current + "\r\n");
  }
  uint8_t named = DriveOf(words[0]);
  if (named && !CurrentDirectory(named)) return Out(kInvalidDrive);
  uint16_t error = ChangeDirectory(words[0]);
  if (error == kErrInvalidDrive) return Out(kInvalidDrive);
  if (error) Out(kInvalidDirectory);
}

void RunMd(Shell& shell, std::string_view args) {
  std::vector<std::string> words = SplitWords(args);
  if (words.empty()) return Out(kParameterMissing);
  if (MakeDirectory(words[0])) Out(kCannotMakeDirectory);
}

void RunRd(Shell& shell, std::string_view args) {
  std::vector<std::string> words = SplitWords(args);
  if (words.empty()) return Out(kParameterMissing);
  if (RemoveDirectory(words[0])) Out(kCannotRemoveDirectory);
}

void ChangeDrive(std::string_view letterAndColon) {
  uint8_t drive = DriveOf(letterAndColon);
  // A drive that DOS does not know, or one with nothing in it, is refused.
  if (!CurrentDirectory(drive) || !SelectDrive(uint8_t(drive - 1))) Out(kInvalidDrive);
}

}  // namespace pc::command
