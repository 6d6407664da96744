// The program's settings: environment variables with the prefix VPC_, read
// once before the machine is built. They fill the machine's configuration
// and the few choices that belong to the host side alone.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "pc/core/machine.h"

namespace host {

// Where the machine's screen goes.
enum class ScreenMode {
  kTty,   // painted on the sysop's terminal (standard output)
  kNone,  // headless
  kDump,  // headless, and the final screen is written to dumpPath
};

// Where the log goes (VPC_LOG).
enum class LogMode {
  kStandardError,  // standard error, unless a caller's line is on it
  kFile,           // appended to logPath
  kNone,
};

// What the PC speaker does on the host.
enum class SoundMode {
  kBell,  // a beep or click rings the terminal's bell (rate-limited)
  kNone,
};

struct HostSettings {
  pc::MachineConfig config;  // its drives are made from driveFolders as the machine starts
  // The host folder of each drive A: .. Z: (VPC_DRIVE_x; C: the host root
  // unless given); empty: no such drive.
  std::array<std::string, 26> driveFolders{};
  ScreenMode screen = ScreenMode::kNone;
  std::string dumpPath;
  // The local screen and keyboard served on a Unix socket (VPC_WATCH): its
  // absolute path, or empty.
  std::string watchPath;
  SoundMode sound = SoundMode::kBell;
  LogMode log = LogMode::kStandardError;
  std::string logPath;  // absolute
  // COMSPEC and PATH in the DOS environment (VPC_COMSPEC, VPC_PATH); an
  // empty dosPath leaves PATH out.
  std::string dosComspec = "Z:\\COMMAND.COM";
  std::string dosPath = "Z:\\";
};

// What the parser needs to know about the host.
struct HostFacts {
  bool stdoutIsTerminal = false;
  // The setting of a caller's line on the sysop's terminal ("VPC_COM1"),
  // or "": the sysop's screen and keyboard are then never that terminal.
  std::string callerLineOnTerminal;
};

// Fills settings from NAME=value strings (the environment). Returns an empty
// string when every VPC_ setting given is valid, otherwise one message that
// names the setting and says what is wrong ("VPC_VIDEO: unknown adapter
// 'xga' (vga, ega, cga or mda)"). Names with the prefix that no setting has
// are collected in unknownNames for a warning.
std::string ParseSettings(const std::vector<std::string>& environment, const HostFacts& facts,
                          HostSettings& settings, std::vector<std::string>& unknownNames);

// Exit status of a program whose settings do not parse.
constexpr int kBadSettingsExitStatus = 2;

}  // namespace host
