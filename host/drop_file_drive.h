// The drop file of another BBS reaches the door through a drive of its own:
// Y:, a letter a sysop's own drives are unlikely to use, on the file's host
// folder and read-only, so that the door can read the file but never write
// it. The door learns the file's DOS name ("Y:\DOOR32.SYS") from the DOS
// environment variable DROPFILE.
#pragma once
#include <string>
#include <vector>

#include "host/settings.h"

namespace host {

constexpr char kDropFileDriveLetter = 'Y';

// Puts the read-only drive on the folder of the file at hostPath (a
// relative path from the working folder) into the machine's configuration
// (PutHostFolderDrives leaves the letter alone: it has no folder of its
// own), and gives the DOS name of the file on it: its host name in capitals. Returns "" or what is
// wrong: a VPC_DRIVE_Y setting that wants the letter too.
std::string PutDropFileDrive(const std::string& hostPath, HostSettings& settings,
                             std::string& dosName);

// The environment the program gets: every DROPFILE of the host's taken out
// (the name compared without regard to case, as DOS compares it), so that
// only --dropfile ever names a drop file, and DROPFILE=dosName put first
// when there is one.
std::vector<std::string> ProgramEnvironment(const std::vector<std::string>& environment,
                                            const std::string& dosName);

}  // namespace host
