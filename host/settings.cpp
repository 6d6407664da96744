#include "host/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string_view>

#include "host/clock_setting.h"
#include "host/drive_host_folder.h"
#include "host/watch_listener.h"
#include "pc/bios/key_script.h"
#include "pc/util/parse_integer.h"

namespace host {

namespace {

constexpr std::string_view kPrefix = "VPC_";
constexpr std::string_view kDrivePrefix = "VPC_DRIVE_";
constexpr std::string_view kDumpPrefix = "dump:";
constexpr char kFirstHostDrive = 'C';
constexpr char kLastHostDrive = 'Z';
constexpr char kMachineDrive = 'Z';  // served by the machine itself
constexpr int kDriveIndexC = 2;
constexpr unsigned char kFirstNonAscii = 0x7F;
constexpr int kFirstDosMajor = 2;
constexpr int kLastDosMajor = 9;
constexpr int kMaxDosMinor = 99;
constexpr int kTenthsToHundredths = 10;
// Expanded memory comes in pages of 16 KB, up to 32 MB; extended memory's
// sizes are words of KB.
constexpr int64_t kEmsPageKb = 16;
constexpr int64_t kMaxEmsKb = 32768;
constexpr int64_t kMaxXmsKb = 65535;
// Leaves room for ".attr" within the host's path limit.
constexpr size_t kMaxDumpPathBytes = 4000;

using ValueParser = std::string (*)(std::string_view value, const HostFacts& facts,
                                    HostSettings& settings);

struct SettingEntry {
  std::string_view name;
  ValueParser parse;
};

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return out;
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string Absolute(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved)) return resolved;
  return path;
}

// The folder a file (`what`: "dump file") is to be made in must be there
// and writable; the name must not be a folder. Returns "" or what is wrong;
// `absolute` the file's absolute path.
std::string CheckNewFilePath(const std::string& path, std::string_view what,
                             std::string& absolute) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  if (!IsDirectory(folder))
    return "the folder of the " + std::string(what) + " '" + folder + "' does not exist";
  if (access(folder.c_str(), W_OK) != 0) return "the folder '" + folder + "' is not writable";
  if (IsDirectory(path)) return "'" + path + "' is a folder, not a file name";
  absolute = Absolute(folder) + "/" + path.substr(slash == std::string::npos ? 0 : slash + 1);
  return {};
}

std::string ParseScreen(std::string_view value, const HostFacts& facts, HostSettings& s) {
  if (value == "tty") {
    if (!facts.stdoutIsTerminal) return "'tty' needs standard output on a terminal";
    if (!facts.callerLineOnTerminal.empty())
      return "'tty' would give the caller's line " + facts.callerLineOnTerminal +
             " the sysop's keyboard and screen (it is on this terminal); use none or dump:PATH";
    s.screen = ScreenMode::kTty;
    return {};
  }
  if (value == "none") {
    s.screen = ScreenMode::kNone;
    return {};
  }
  if (value.substr(0, kDumpPrefix.size()) == kDumpPrefix) {
    std::string path(value.substr(kDumpPrefix.size()));
    if (path.empty()) return "'dump:' needs a file name, as in dump:/tmp/screen.txt";
    if (path.size() > kMaxDumpPathBytes) return "the dump file name is too long";
    std::string error = CheckNewFilePath(path, "dump file", s.dumpPath);
    if (!error.empty()) return error;
    s.screen = ScreenMode::kDump;
    return {};
  }
  return "unknown screen '" + std::string(value) + "' (tty, none or dump:PATH)";
}

// The socket's folder and its other checks are the listener's, as it is
// made (watch_listener.h).
std::string ParseWatch(std::string_view value, const HostFacts&, HostSettings& s) {
  if (value.empty()) return "needs the socket's path, as in VPC_WATCH=/run/bbs/watch/node1";
  std::string path(value);
  std::string absolute;
  std::string error = CheckNewFilePath(path, "socket", absolute);
  if (!error.empty()) return error;
  if (absolute.size() > kMaxWatchPathBytes) {
    return "the socket path '" + absolute + "' is " + std::to_string(absolute.size()) +
           " bytes long; a socket's path holds at most " + std::to_string(kMaxWatchPathBytes);
  }
  s.watchPath = absolute;
  return {};
}

std::string ParseKeys(std::string_view value, const HostFacts&, HostSettings& s) {
  std::vector<pc::KeyScriptStep> steps;
  std::string error = pc::ParseKeyScript(value, steps);
  if (!error.empty()) return error;
  s.config.keyScript = std::string(value);
  return {};
}

std::string ParseClock(std::string_view value, const HostFacts&, HostSettings& s) {
  return ParseClockSetting(value, s.config.clock);
}

std::string ParseVideo(std::string_view value, const HostFacts&, HostSettings& s) {
  std::string name = Lower(value);
  if (name == "vga") {
    s.config.video = pc::VideoAdapter::kVga;
  } else if (name == "ega") {
    s.config.video = pc::VideoAdapter::kEga;
  } else if (name == "cga") {
    s.config.video = pc::VideoAdapter::kCga;
  } else if (name == "mda") {
    s.config.video = pc::VideoAdapter::kMda;
  } else {
    return "unknown adapter '" + std::string(value) + "' (vga, ega, cga or mda)";
  }
  return {};
}

// "6.22", "3.3" (which is 3.30), "5" (5.00).
std::string ParseDos(std::string_view value, const HostFacts&, HostSettings& s) {
  static const std::string kFormat = "expected a DOS version such as 6.22, 5.0 or 3.3";
  size_t dot = value.find('.');
  std::string_view majorText = value.substr(0, dot);
  std::string_view minorText = dot == std::string_view::npos ? "" : value.substr(dot + 1);
  auto allDigits = [](std::string_view t) {
    for (char c : t) {
      if (c < '0' || c > '9') return false;
    }
    return true;
  };
  if (majorText.size() != 1 || !allDigits(majorText) || !allDigits(minorText) ||
      minorText.size() > 2 || (dot != std::string_view::npos && minorText.empty())) {
    return kFormat;
  }
  int major = majorText[0] - '0';
  int minor = 0;
  for (char c : minorText) minor = minor * 10 + (c - '0');
  if (minorText.size() == 1) minor *= kTenthsToHundredths;
  if (major < kFirstDosMajor || major > kLastDosMajor || minor > kMaxDosMinor) {
    return "the DOS version must be 2.0 to 9.99";
  }
  s.config.dosMajor = uint8_t(major);
  s.config.dosMinor = uint8_t(minor);
  return {};
}

std::string ParseSound(std::string_view value, const HostFacts&, HostSettings& s) {
  if (value == "bell") {
    s.sound = SoundMode::kBell;
  } else if (value == "none") {
    s.sound = SoundMode::kNone;
  } else {
    return "unknown sound '" + std::string(value) + "' (bell or none)";
  }
  return {};
}

std::string ParseLog(std::string_view value, const HostFacts&, HostSettings& s) {
  if (value == "none") {
    s.log = LogMode::kNone;
    return {};
  }
  if (value.empty()) return "needs the log file's name, or none";
  std::string error = CheckNewFilePath(std::string(value), "log file", s.logPath);
  if (!error.empty()) return error;
  s.log = LogMode::kFile;
  return {};
}

// A DOS environment string's value: what a DOS program can read back.
std::string CheckDosValue(std::string_view value) {
  for (char c : value) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < ' ' || byte >= kFirstNonAscii)
      return "holds a character DOS cannot keep in its environment";
  }
  return {};
}

std::string ParseComspec(std::string_view value, const HostFacts&, HostSettings& s) {
  if (value.empty()) return "needs the DOS name of the command interpreter (Z:\\COMMAND.COM)";
  std::string error = CheckDosValue(value);
  if (error.empty()) s.dosComspec = value;
  return error;
}

std::string ParseDosPath(std::string_view value, const HostFacts&, HostSettings& s) {
  std::string error = CheckDosValue(value);
  if (error.empty()) s.dosPath = value;
  return error;
}

std::string ParseEms(std::string_view value, const HostFacts&, HostSettings& s) {
  std::optional<int64_t> kb = pc::ParseInteger(value, 0, kMaxEmsKb);
  if (!kb || *kb % kEmsPageKb != 0)
    return "expected the size in KB, a multiple of 16 from 0 (none) to 32768";
  s.config.expandedMemoryKb = uint32_t(*kb);
  return {};
}

std::string ParseXms(std::string_view value, const HostFacts&, HostSettings& s) {
  std::optional<int64_t> kb = pc::ParseInteger(value, 0, kMaxXmsKb);
  if (!kb) return "expected the size in KB, from 0 (none) to 65535";
  s.config.extendedMemoryKb = uint32_t(*kb);
  return {};
}

constexpr SettingEntry kSettings[] = {
    {"VPC_SCREEN", ParseScreen},   {"VPC_KEYS", ParseKeys},    {"VPC_CLOCK", ParseClock},
    {"VPC_VIDEO", ParseVideo},     {"VPC_DOS", ParseDos},      {"VPC_SOUND", ParseSound},
    {"VPC_LOG", ParseLog},         {"VPC_EMS", ParseEms},      {"VPC_XMS", ParseXms},
    {"VPC_COMSPEC", ParseComspec}, {"VPC_PATH", ParseDosPath}, {"VPC_WATCH", ParseWatch},
};

std::string ParseDrive(char letter, std::string_view value, HostSettings& s) {
  std::string folder(value);
  if (letter == kMachineDrive)
    return "Z: is the machine's own drive of its programs; give this folder another letter";
  if (folder.empty()) return "needs the host folder of the drive";
  if (!IsDirectory(folder)) return "'" + folder + "' is not a folder";
  s.driveFolders[size_t(letter - 'A')] = Absolute(folder);
  return {};
}

// The drive letter of a VPC_DRIVE_x name, or 0.
char DriveLetter(std::string_view name) {
  if (name.size() != kDrivePrefix.size() + 1 ||
      name.substr(0, kDrivePrefix.size()) != kDrivePrefix) {
    return 0;
  }
  char letter = name.back();
  return letter >= kFirstHostDrive && letter <= kLastHostDrive ? letter : 0;
}

}  // namespace

std::string ParseSettings(const std::vector<std::string>& environment, const HostFacts& facts,
                          HostSettings& settings, std::vector<std::string>& unknownNames) {
  bool terminalIsTheSysops = facts.stdoutIsTerminal && facts.callerLineOnTerminal.empty();
  settings.screen = terminalIsTheSysops ? ScreenMode::kTty : ScreenMode::kNone;
  settings.driveFolders[kDriveIndexC] = kHostRootFolder;
  for (const std::string& entry : environment) {
    std::string_view text = entry;
    size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view name = text.substr(0, equals);
    std::string_view value = text.substr(equals + 1);
    if (name.substr(0, kPrefix.size()) != kPrefix) continue;
    std::string error;
    bool known = false;
    for (const SettingEntry& setting : kSettings) {
      if (setting.name == name) {
        known = true;
        error = setting.parse(value, facts, settings);
        break;
      }
    }
    if (!known) {
      if (char letter = DriveLetter(name)) {
        known = true;
        error = ParseDrive(letter, value, settings);
      }
    }
    if (!known) unknownNames.emplace_back(name);
    if (!error.empty()) return std::string(name) + ": " + error;
  }
  return {};
}

}  // namespace host
