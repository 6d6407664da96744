#include "host/run_program.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "glyph_version.h"
#include "host/dos_environment.h"
#include "host/drive_host_folder.h"
#include "host/drop_file_drive.h"
#include "host/drop_file_line.h"
#include "host/event_log.h"
#include "host/host_command.h"
#include "host/line_setup.h"
#include "host/poller.h"
#include "host/runtime_traps.h"
#include "host/screen_dump.h"
#include "host/screen_text.h"
#include "host/settings.h"
#include "host/sysop_terminal.h"
#include "host/terminal.h"
#include "host/terminal_sharing.h"
#include "host/watch_socket.h"
#include "pc/boot.h"
#include "pc/dos/dos.h"
#include "pc/dos/native_program.h"
#include "pc/dos/program.h"
#include "pc/runtime/program.h"

namespace host {

namespace {

constexpr size_t kDosBaseNameChars = 8;
constexpr char kDosProgramExtension[] = ".EXE";
constexpr char kDefaultProgramName[] = "PROGRAM";
constexpr int kErrorLevelMask = 0xFF;

// The dump is written once, at whichever end comes first.
volatile sig_atomic_t g_dumpPending = 0;

void WriteDumpOnce() {
  if (!g_dumpPending) return;
  // Cleared before the write, so a second call during it returns at once.
  g_dumpPending = 0;
  WriteScreenDump();
}

// The door's name in what its watchers are told at the end.
std::string g_programName;

// What a fatal signal still does: the dump, and the watchers told.
void LastWordsOfTheRun() {
  WriteDumpOnce();
  EndWatchSocketFromSignal();
}

// An exit() from anywhere still leaves the terminal usable, the dump
// written, the watchers told and the log's waiting lines out.
void AtProcessExit() {
  RestoreSysopTerminal();
  WriteDumpOnce();
  EndWatchSocket(WatchEndText(g_programName));
  StopLog();
}

// "glyphrack[4242]": the program's host name and its process.
std::string LogTag(const char* self) {
  std::string name = self;
  return name.substr(name.find_last_of('/') + 1) + "[" + std::to_string(getpid()) + "]";
}

// The log on the file VPC_LOG names, else on standard error unless a
// caller's line is there; the machine's log service then writes to it.
// logFd is the log's descriptor (-1: no log); false when the file cannot be
// opened.
bool StartEventLog(HostSettings& settings, const SerialLineSettings& lines, const char* self,
                   int& logFd) {
  logFd = -1;
  if (settings.log == LogMode::kNone) return true;
  if (settings.log == LogMode::kFile) {
    std::string error;
    logFd = OpenLogFile(settings.logPath, error);
    if (logFd < 0) {
      fprintf(stderr, "%s: VPC_LOG: %s\n", self, error.c_str());
      return false;
    }
    StartLog(logFd, true, LogTag(self));
  } else {
    if (!LineOnStandardError(lines).empty()) return true;
    logFd = STDERR_FILENO;
    StartLog(logFd, false, LogTag(self));
  }
  settings.config.logLine = WriteLogLine;
  return true;
}

// The machine's screen on the terminal, or headless with the dump armed.
bool AttachScreen(const HostSettings& settings, const char* self) {
  if (settings.screen == ScreenMode::kDump) {
    SetScreenDumpPath(settings.dumpPath);
    g_dumpPending = 1;
  }
  if (settings.screen == ScreenMode::kTty) {
    if (!OpenSysopTerminal(STDIN_FILENO, STDOUT_FILENO)) {
      fprintf(stderr, "%s: VPC_SCREEN: cannot take over the terminal\n", self);
      return false;
    }
    AttachSysopTerminal(STDIN_FILENO, settings.sound);
  }
  return true;
}

// The last paint and the terminal given back, or the dump written.
void DetachScreen(const HostSettings& settings, const char* self) {
  bool onTerminal = SysopTerminalOpen();
  DetachSysopTerminal();
  RestoreSysopTerminal();
  if (onTerminal) {
    // As on a PC, the program's last screen stays in view after it ended.
    std::string text = ScreenAsText(ReadScreen());
    fwrite(text.data(), 1, text.size(), stdout);
    fflush(stdout);
  }
  ReleaseLogLines();
  if (g_dumpPending) {
    g_dumpPending = 0;
    if (!WriteScreenDump()) {
      fprintf(stderr, "%s: VPC_SCREEN: the screen dump %s could not be written\n", self,
              settings.dumpPath.c_str());
    }
  }
  SetLastWords(nullptr);
}

}  // namespace

// Cuts the path at the last slash and the rest at the first dot, drops characters other than
// letters, digits, _ and -, and stops at eight: /opt/my-long.tool.bin gives my-long, then
// MY-LONG.EXE. A name with nothing left, such as .hidden, becomes PROGRAM.EXE.
std::string DosProgramName(const char* hostPath) {
  std::string name = hostPath ? hostPath : "";
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole name.
  name = name.substr(name.find_last_of('/') + 1);
  name = name.substr(0, name.find('.'));
  std::string dos;
  for (char c : name) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '_' || c == '-';
    if (!plain) continue;
    dos += char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (dos.size() == kDosBaseNameChars) break;
  }
  if (dos.empty()) dos = kDefaultProgramName;
  return dos + kDosProgramExtension;
}

}  // namespace host

int RunOnMachine(int argc, char** argv, char** envp, void (*programMain)(),
                 const host::ProgramEdge& edge) {
  using namespace host;
  const char* self = argc > 0 && argv[0] ? argv[0] : "program";
  EdgeArguments taken;
  std::string error = TakeEdgeArguments(edge, argc, argv, taken);
  if (!error.empty()) {
    fprintf(stderr, "%s: %s (%s --help tells more)\n", self, error.c_str(), self);
    return kBadSettingsExitStatus;
  }
  if (taken.help) {
    fwrite(edge.usage.data(), 1, edge.usage.size(), stdout);
    return fflush(stdout) == 0 ? 0 : kBadSettingsExitStatus;
  }
  if (taken.version) {
    printf("%.*s %s\n", int(edge.name.size()), edge.name.data(), kGlyphVersion);
    return fflush(stdout) == 0 ? 0 : kBadSettingsExitStatus;
  }
  std::vector<std::string> environment;
  for (char** e = envp; e && *e; ++e) environment.emplace_back(*e);

  // The lines first: whether one is on this terminal decides the screen.
  SerialLineSettings lines;
  error = ParseSerialLineSettings(environment, lines);
  if (!error.empty()) {
    fprintf(stderr, "%s: %s\n", self, error.c_str());
    return kBadSettingsExitStatus;
  }
  if (!taken.dropFile.empty()) {
    error = TakeDoor32Line(taken.dropFile, environment, lines);
    if (!error.empty()) {
      fprintf(stderr, "%s: %s\n", self, error.c_str());
      return kDropFileLineExitStatus;
    }
  }
  HostSettings settings;
  std::vector<std::string> unknown;
  HostFacts facts{isatty(STDOUT_FILENO) == 1, LineOnSysopTerminal(lines)};
  error = ParseSettings(environment, facts, settings, unknown);
  if (!error.empty()) {
    fprintf(stderr, "%s: %s\n", self, error.c_str());
    return kBadSettingsExitStatus;
  }
  std::string dropFileDosName;
  if (!taken.dropFile.empty()) {
    error = PutDropFileDrive(taken.dropFile, settings, dropFileDosName);
    if (!error.empty()) {
      fprintf(stderr, "%s: %s\n", self, error.c_str());
      return kBadSettingsExitStatus;
    }
  }
  ApplySerialLineSettings(lines, settings.config);
  std::string programName = edge.name.empty()
                                ? std::string(self).substr(std::string(self).find_last_of('/') + 1)
                                : std::string(edge.name);
  int logFd = -1;
  if (!StartEventLog(settings, lines, self, logFd)) return kBadSettingsExitStatus;
  const std::vector<std::string>& serialNames = SerialSettingNames();
  for (const std::string& name : unknown) {
    if (std::find(serialNames.begin(), serialNames.end(), name) != serialNames.end()) continue;
    fprintf(stderr, "%s: no setting is called %s; it is ignored\n", self, name.c_str());
  }

  // Refused before the machine starts, as a bad setting is.
  if (!settings.watchPath.empty() && !OpenWatchSocket(settings.watchPath, error)) {
    fprintf(stderr, "%s: VPC_WATCH: %s\n", self, error.c_str());
    StopLog();
    return kBadSettingsExitStatus;
  }
  g_programName = programName;

  // Descriptors are registered from here on (the terminal, serial lines).
  ClearPoller();
  PutHostFolderDrives(settings.config, settings.driveFolders);
  pc::BootMachine(settings.config);
  if (edge.servesHostCommand) pc::ServeNativeProgram(kHostCommandDosName, HostCommandMain);
  std::vector<std::string> args{DosProgramName(self)};
  args.insert(args.end(), taken.programArgs.begin(), taken.programArgs.end());
  std::vector<std::string> dosEnvironment = DosEnvironment(environment, settings);
  if (edge.takesDropFile) dosEnvironment = ProgramEnvironment(dosEnvironment, dropFileDosName);
  if (!pc::LoadProgram(args, dosEnvironment)) {
    // A cut command line could run something other than what was asked.
    fprintf(stderr, "%s: the command line is %zu characters long; DOS holds at most %u\n", self,
            pc::CommandTailChars(args), unsigned(pc::kMaxCommandTailChars));
    EndWatchSocket(WatchEndText(programName, kBadSettingsExitStatus));
    StopLog();
    return kBadSettingsExitStatus;
  }
  // What the host says goes to standard error, and to a log file as well.
  auto say = [self, logFd](const std::string& text) {
    fprintf(stderr, "%s: %s\n", self, text.c_str());
    if (logFd != STDERR_FILENO) WriteLogLine(text);
  };
  // A listening line waits here for its caller, before the program starts.
  error = OpenSerialLines(lines, say);
  if (!error.empty()) {
    say(error);
    EndWatchSocket(WatchEndText(programName, kBadSettingsExitStatus));
    StopLog();
    return kBadSettingsExitStatus;
  }

  static Poller poller;
  pc::SetHostBridge(&poller);
  InstallTerminalSignals();
  static bool exitHookSet = false;
  if (!exitHookSet) std::atexit(AtProcessExit);
  exitHookSet = true;
  if (!AttachScreen(settings, self)) {
    EndWatchSocket(WatchEndText(programName, kBadSettingsExitStatus));
    return kBadSettingsExitStatus;
  }
  ServeWatchSocket(programName, settings.sound == SoundMode::kBell);
  if (settings.screen == ScreenMode::kDump || !settings.watchPath.empty()) {
    SetLastWords(LastWordsOfTheRun);
  }
  // The screen is painted on the terminal the log would write on: the lines
  // wait until it is given back.
  if (settings.screen == ScreenMode::kTty && logFd >= 0 && isatty(logFd)) HoldLogLines();

  UseRuntimeTraps();
  int level = pc::RunProgram(programMain);

  EndWatchSocket(WatchEndText(programName, level & kErrorLevelMask));
  DetachScreen(settings, self);
  RemoveTerminalSignals();
  pc::SetHostBridge(nullptr);
  ClearPoller();
  StopLog();
  return level & kErrorLevelMask;
}
