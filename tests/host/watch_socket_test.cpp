// The door's local console on a Unix socket (VPC_WATCH), with real
// programs (vpcdemo, the flooding watch_probe) and test watchers speaking
// the protocol: the whole screen on attach, keys typed from any watcher,
// watchers that hang up, break the protocol or stop reading, every end of
// the door, and the socket's safety: its folder, what is at its path, its
// peers' users.
#include "host/watch_socket.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/host/vpcdemo.h"
#include "tests/support/files.h"
#include "tests/support/process_runner.h"
#include "tests/support/tmux_session.h"
#include "tests/support/wait_until.h"
#include "tests/support/watch/watch_client.h"

namespace host {
namespace {

using testsupport::Child;
using testsupport::Lines;
using testsupport::ReadFile;
using testsupport::ScratchFolder;
using testsupport::WaitUntil;

std::string ProbePath() { return std::string(GLYPH_BUILD_DIR) + "/tests/host/watch_probe"; }

bool IsSocket(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// A door run headless with its screen on the socket `socketPath`, its
// final screen dumped to `dump`, its standard error in `errors`.
struct Door {
  Child child;
  std::string errors;
};

Door StartDoor(const std::string& program, const std::vector<std::string>& args,
               const std::string& socketPath, const ScratchFolder& folder,
               std::vector<std::string> extra = {}) {
  Door door;
  door.errors = folder / "errors.txt";
  int errorFd = open(door.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  testsupport::ProcessSpec spec;
  spec.program = program;
  spec.args = args;
  std::vector<std::string> environment{"VPC_WATCH=" + socketPath,
                                       "VPC_SCREEN=dump:" + (folder / "screen.txt")};
  environment.insert(environment.end(), extra.begin(), extra.end());
  spec.environment = environment;
  spec.folder = folder.path;
  spec.stdinFd = testsupport::kNullFd;
  spec.stdoutFd = testsupport::kNullFd;
  spec.stderrFd = errorFd;
  spec.noCoreDump = true;
  door.child = testsupport::Start(spec);
  close(errorFd);
  return door;
}

// The dump's rows: what the door's screen was at its end.
std::vector<std::string> DumpRows(const ScratchFolder& folder) {
  return Lines(ReadFile(folder / "screen.txt"));
}

void ExpectScreenIsTheDump(const WatchClient& watcher, const ScratchFolder& folder) {
  std::vector<std::string> rows = DumpRows(folder);
  ASSERT_EQ(rows.size(), 25u);
  for (int r = 0; r < 25; ++r) EXPECT_EQ(watcher.Row(r), rows[size_t(r)]) << "row " << r;
}

constexpr pc::KeyStroke kKeyA{0x61, 0x1E, 0x00, false};
constexpr pc::KeyStroke kShiftLeft{0x00, 0x4B, 0x02, false};  // shift flag 02h: left shift

TEST(WatchSocket, AttachSeesTheWholeScreenAndKeysFromEachWatcherReachTheDoor) {
  ScratchFolder folder("watch_");
  std::string path = folder / "node1";
  Door door = StartDoor(DemoPath(), {"2"}, path, folder);
  ASSERT_TRUE(WaitUntil([&] { return IsSocket(path); })) << ReadFile(door.errors);
  struct stat info;
  ASSERT_EQ(lstat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);

  WatchClient first;
  ASSERT_TRUE(first.Connect(path));
  ASSERT_TRUE(first.ReadUntil([&] { return first.Shows("Press 2 keys."); }));
  EXPECT_EQ(first.hellos, 1);
  EXPECT_EQ(first.version, 1);
  EXPECT_EQ(first.screens, 1);
  EXPECT_EQ(first.screen.geometry.columns, 80);
  EXPECT_EQ(first.screen.geometry.rows, 25);
  EXPECT_TRUE(first.screen.geometry.textMode);
  // vpcdemo's box: its top-left corner C9h in bright white on blue (1Fh)
  // at row 5, column 15 (counted from 1), grey on black (07h) left of it.
  EXPECT_EQ(first.screen.cells[4 * 80 + 14], 0x1FC9);
  EXPECT_EQ(first.screen.cells[4 * 80 + 13], 0x0720);

  WatchClient second;
  ASSERT_TRUE(second.Connect(path));
  ASSERT_TRUE(second.ReadUntil([&] { return second.Shows("Press 2 keys."); }));

  // One hangs up without reading a byte; one sends what only the door
  // may send. Neither disturbs the door or the others.
  WatchClient abrupt;
  ASSERT_TRUE(abrupt.Connect(path));
  abrupt.Close();
  WatchClient rude;
  ASSERT_TRUE(rude.Connect(path));
  rude.SendBytes(std::string("\x02\x05\x00\x01\x01\x01\x00\x00", 8));
  ASSERT_TRUE(rude.ReadToEnd());
  EXPECT_TRUE(rude.closed);
  EXPECT_FALSE(rude.ended);

  first.SendKey(kKeyA);
  const std::string firstKey = "Key 1: char 61h 'a'  scan 1Eh  shift 00h";
  EXPECT_TRUE(first.ReadUntil([&] { return first.Shows(firstKey); }));
  EXPECT_TRUE(second.ReadUntil([&] { return second.Shows(firstKey); }));
  EXPECT_GE(second.rowMessages, 1);  // changes, not whole screens
  EXPECT_EQ(second.screens, 1);

  second.SendKey(kShiftLeft);
  for (WatchClient* w : {&first, &second}) {
    ASSERT_TRUE(w->ReadToEnd());
    EXPECT_TRUE(w->ended);
    EXPECT_EQ(w->endText, "vpcdemo has ended (error level 0): the node is free.");
    EXPECT_FALSE(w->messageAfterEnd);
    EXPECT_FALSE(w->broken);
    EXPECT_TRUE(w->Shows("Key 2: char 00h ''  scan 4Bh  shift 02h"));
    EXPECT_TRUE(w->Shows("Error level 0."));
  }
  EXPECT_EQ(testsupport::WaitForExit(door.child), 0);
  EXPECT_FALSE(Exists(path));
  ExpectScreenIsTheDump(first, folder);
  ExpectScreenIsTheDump(second, folder);
}

// On the sysop's own terminal too: what is typed there and what a watcher
// sends are one keyboard, and both see the same screen.
TEST(WatchSocket, TheSysopsTerminalAndAWatcherShareTheKeyboard) {
  ScratchFolder folder("watch_");
  std::string path = folder / "node1";
  testsupport::TmuxSession tmux("TERM=xterm-256color VPC_SOUND=none VPC_WATCH=" + path + " " +
                                    DemoPath() + " 2; echo status $?; sleep 30",
                                80, 30);
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.WaitForText("Press 2 keys.")) << tmux.Screen();
  WatchClient watcher;
  ASSERT_TRUE(watcher.Connect(path));
  ASSERT_TRUE(watcher.ReadUntil([&] { return watcher.Shows("Press 2 keys."); }));

  tmux.SendKey("F1");
  EXPECT_TRUE(
      watcher.ReadUntil([&] { return watcher.Shows("Key 1: char 00h ''  scan 3Bh  shift 00h"); }));
  watcher.SendKey(kKeyA);
  EXPECT_TRUE(tmux.WaitForText("Key 2: char 61h 'a'  scan 1Eh  shift 00h")) << tmux.Screen();
  ASSERT_TRUE(watcher.ReadToEnd());
  EXPECT_EQ(watcher.endText, "vpcdemo has ended (error level 97): the node is free.");
  EXPECT_TRUE(watcher.Shows("Error level 97."));
  EXPECT_TRUE(tmux.WaitForText("status 97")) << tmux.Screen();
  EXPECT_FALSE(Exists(path));
}

// The bytes a watcher's socket can hold that it has not read: the door's
// send buffer (the size it asks for, which the kernel doubles) and the
// door's own queue for it, with the message it may be in the middle of.
size_t WhatAStalledWatcherCanHold() {
  return 2 * size_t(kWatcherSendBufferBytes) + kWatcherQueueLimit + kMaxWatchMessageBytes;
}

TEST(WatchSocket, AWatcherThatStopsReadingNeitherHoldsTheDoorNorLosesTheScreen) {
  ScratchFolder folder("watch_");
  std::string path = folder / "node1";
  Door door = StartDoor(ProbePath(), {}, path, folder);
  ASSERT_TRUE(WaitUntil([&] { return IsSocket(path); })) << ReadFile(door.errors);
  WatchClient stalled;
  ASSERT_TRUE(stalled.Connect(path));
  WatchClient reader;
  ASSERT_TRUE(reader.Connect(path));
  // Every message the reader got was meant for the stalled one too, which
  // cannot hold this much: its changes were dropped while the door went on.
  size_t beyond = 2 * WhatAStalledWatcherCanHold();
  ASSERT_TRUE(
      reader.ReadUntil([&] { return reader.bytesRead > beyond; }, std::chrono::seconds(60)));
  EXPECT_TRUE(reader.Shows("Line "));

  // Reading again, it is given the whole screen once it has taken the rest.
  ASSERT_TRUE(stalled.ReadUntil([&] { return stalled.screens >= 2; }));
  EXPECT_FALSE(stalled.broken);

  // The key stops the flood and rings the bell; the next ends the probe.
  reader.SendKey(kKeyA);
  for (WatchClient* w : {&reader, &stalled}) {
    EXPECT_TRUE(w->ReadUntil([&] { return w->Shows("Stopped at line ") && w->bells == 1; }));
  }
  stalled.SendKey(kKeyA);
  for (WatchClient* w : {&reader, &stalled}) {
    ASSERT_TRUE(w->ReadToEnd());
    EXPECT_TRUE(w->ended);
    EXPECT_EQ(w->endText, "watch_probe has ended (error level 7): the node is free.");
    EXPECT_EQ(w->bells, 1);
  }
  EXPECT_EQ(testsupport::WaitForExit(door.child), 7);
  ExpectScreenIsTheDump(reader, folder);
  ExpectScreenIsTheDump(stalled, folder);
  EXPECT_FALSE(Exists(path));
}

// A watcher that never reads at all, not even at the end: the door ends
// when its program does.
TEST(WatchSocket, AWatcherThatNeverReadsDoesNotDelayTheEnd) {
  ScratchFolder folder("watch_");
  std::string path = folder / "node1";
  Door door = StartDoor(ProbePath(), {}, path, folder);
  ASSERT_TRUE(WaitUntil([&] { return IsSocket(path); })) << ReadFile(door.errors);
  WatchClient stalled;
  ASSERT_TRUE(stalled.Connect(path));
  WatchClient reader;
  ASSERT_TRUE(reader.Connect(path));
  ASSERT_TRUE(reader.ReadUntil([&] { return reader.bytesRead > 2 * WhatAStalledWatcherCanHold(); },
                               std::chrono::seconds(60)));
  reader.SendKey(kKeyA);
  reader.SendKey(kKeyA);
  ASSERT_TRUE(reader.ReadToEnd());
  EXPECT_TRUE(reader.ended);
  EXPECT_EQ(testsupport::WaitForExit(door.child), 7);
  EXPECT_FALSE(Exists(path));
  // What it was sent is there, and then the door hung up.
  ASSERT_TRUE(stalled.ReadToEnd());
  EXPECT_TRUE(stalled.closed);
}

struct EndCase {
  const char* what;
  std::function<void(Door&, WatchClient&)> end;
  int exitStatus;  // -1: ended by the signal
  int signal;
  std::string endText;
};

TEST(WatchSocket, EveryEndShowsTheLastScreenAndFreesTheNode) {
  const EndCase cases[] = {
      {"the program ends", [](Door&, WatchClient& w) { w.SendKey(kKeyA); }, 'a', 0,
       "vpcdemo has ended (error level 97): the node is free."},
      {"the break key from the watcher",
       [](Door&, WatchClient& w) {
         w.SendKey(pc::KeyStroke{0x00, 0x00, 0x04, true});
       },
       255, 0, "vpcdemo has ended (error level 255): the node is free."},
      {"asked to stop (SIGTERM)", [](Door& d, WatchClient&) { kill(d.child.pid(), SIGTERM); }, 255,
       0, "vpcdemo has ended (error level 255): the node is free."},
      {"the line hung up (SIGHUP)", [](Door& d, WatchClient&) { kill(d.child.pid(), SIGHUP); }, 99,
       0, "vpcdemo has ended (error level 99): the node is free."},
      {"a fatal signal (SIGQUIT)", [](Door& d, WatchClient&) { kill(d.child.pid(), SIGQUIT); }, -1,
       SIGQUIT, "vpcdemo has ended: the node is free."},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder("watch_");
    std::string path = folder / "node1";
    Door door = StartDoor(DemoPath(), {"1"}, path, folder);
    ASSERT_TRUE(WaitUntil([&] { return IsSocket(path); })) << ReadFile(door.errors);
    WatchClient watcher;
    ASSERT_TRUE(watcher.Connect(path));
    ASSERT_TRUE(watcher.ReadUntil([&] { return watcher.Shows("Press 1 key."); }));
    c.end(door, watcher);
    ASSERT_TRUE(watcher.ReadToEnd());
    EXPECT_TRUE(watcher.ended);
    EXPECT_EQ(watcher.endText, c.endText);
    EXPECT_FALSE(watcher.messageAfterEnd);
    testsupport::ChildEnd end = testsupport::WaitForEnd(door.child);
    if (c.exitStatus >= 0) {
      EXPECT_TRUE(end.exited);
      EXPECT_EQ(end.status, c.exitStatus);
      ExpectScreenIsTheDump(watcher, folder);
    } else {
      EXPECT_EQ(end.signal, c.signal);
      EXPECT_TRUE(watcher.Shows("Press 1 key."));
    }
    EXPECT_FALSE(Exists(path));
  }
}

// Sixteen watchers at most; a seventeenth is hung up on at once, and taken
// once one of the others has gone.
TEST(WatchSocket, AtMostSixteenWatchers) {
  ScratchFolder folder("watch_");
  std::string path = folder / "node1";
  Door door = StartDoor(DemoPath(), {"1"}, path, folder);
  ASSERT_TRUE(WaitUntil([&] { return IsSocket(path); })) << ReadFile(door.errors);
  std::vector<std::unique_ptr<WatchClient>> watchers;
  for (int i = 0; i < 16; ++i) {
    watchers.push_back(std::make_unique<WatchClient>());
    WatchClient& w = *watchers.back();
    ASSERT_TRUE(w.Connect(path));
    ASSERT_TRUE(w.ReadUntil([&] { return w.Shows("Press 1 key."); })) << i;
  }
  WatchClient extra;
  ASSERT_TRUE(extra.Connect(path));
  ASSERT_TRUE(extra.ReadToEnd());
  EXPECT_EQ(extra.hellos, 0);
  EXPECT_EQ(extra.bytesRead, 0u);

  watchers.front()->Close();
  WatchClient late;
  ASSERT_TRUE(WaitUntil([&] {
    return late.Connect(path) && late.ReadUntil([&] { return late.haveScreen || late.closed; }) &&
           late.haveScreen;
  }));
  late.SendKey(kKeyA);
  ASSERT_TRUE(late.ReadToEnd());
  EXPECT_TRUE(late.ended);
  EXPECT_EQ(testsupport::WaitForExit(door.child), 'a');
}

// The descriptors a process has open.
int OpenDescriptors(pid_t pid) {
  int count = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    ++count;
  }
  return count;
}

// A door that has no descriptor left hangs up on a new watcher at once
// (else the watcher would wait on the backlog and the door's waits end at
// once, the socket ready), and takes watchers again when it has.
TEST(WatchSocket, NoDescriptorLeftHangsUpOnTheNewWatcher) {
  ScratchFolder folder("watch_");
  std::string path = folder / "node1";
  Door door = StartDoor(DemoPath(), {"1"}, path, folder);
  ASSERT_TRUE(WaitUntil([&] { return IsSocket(path); })) << ReadFile(door.errors);
  WatchClient first;
  ASSERT_TRUE(first.Connect(path));
  ASSERT_TRUE(first.ReadUntil([&] { return first.Shows("Press 1 key."); }));
  rlimit saved{};
  ASSERT_EQ(prlimit(door.child.pid(), RLIMIT_NOFILE, nullptr, &saved), 0);
  rlimit full = saved;
  full.rlim_cur = rlim_t(OpenDescriptors(door.child.pid()));
  ASSERT_EQ(prlimit(door.child.pid(), RLIMIT_NOFILE, &full, nullptr), 0);

  WatchClient refused;
  ASSERT_TRUE(refused.Connect(path));
  ASSERT_TRUE(refused.ReadToEnd());
  EXPECT_EQ(refused.bytesRead, 0u);

  ASSERT_EQ(prlimit(door.child.pid(), RLIMIT_NOFILE, &saved, nullptr), 0);
  WatchClient later;
  ASSERT_TRUE(later.Connect(path));
  ASSERT_TRUE(later.ReadUntil([&] { return later.Shows("Press 1 key."); }));
  later.SendKey(kKeyA);
  for (WatchClient* w : {&first, &later}) {
    ASSERT_TRUE(w->ReadToEnd());
    EXPECT_TRUE(w->ended);
  }
  EXPECT_EQ(testsupport::WaitForExit(door.child), 'a');
}

// A socket listening at `path` until the test ends.
int Listen(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  memcpy(address.sun_path, path.data(), path.size());
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd, 1) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

struct RefusedCase {
  const char* what;
  // Prepares the folder; returns the socket path the door is given.
  std::function<std::string(const ScratchFolder&)> prepare;
  std::string message;  // after "vpcdemo: VPC_WATCH: "; {F} is the folder
  bool pathKept;        // what was at the path is still there
};

TEST(WatchSocket, UnsafeOrTakenPathsAreRefused) {
  int live = -1;
  const RefusedCase cases[] = {
      {"a folder others may enter",
       [](const ScratchFolder& f) {
         chmod(f.path.c_str(), 0701);
         return f / "node1";
       },
       "the folder '{F}' is open to group or others (mode 0701); the socket needs a folder only "
       "its owner can enter (chmod 700)",
       false},
      {"a folder of the group",
       [](const ScratchFolder& f) {
         chmod(f.path.c_str(), 0750);
         return f / "node1";
       },
       "the folder '{F}' is open to group or others (mode 0750)", false},
      {"a regular file at the path",
       [](const ScratchFolder& f) {
         std::ofstream(f / "node1") << "keep me";
         return f / "node1";
       },
       "'{F}/node1' is taken by something that is not a socket; remove it or choose another path",
       true},
      {"a link at the path",
       [](const ScratchFolder& f) {
         symlink((f / "elsewhere").c_str(), (f / "node1").c_str());
         return f / "node1";
       },
       "'{F}/node1' is taken by something that is not a socket", true},
      {"a live socket at the path",
       [&live](const ScratchFolder& f) {
         live = Listen(f / "node1");
         return f / "node1";
       },
       "a program is serving on the socket '{F}/node1' already", true},
      {"a path too long for a socket address",
       [](const ScratchFolder& f) { return f / std::string(120, 'n'); },
       "the socket path '{F}/" + std::string(120, 'n') +
           "' is {N} bytes long; a socket's path "
           "holds at most 107",
       false},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder("watch_");
    std::string path = c.prepare(folder);
    std::string message = c.message;
    std::string folderText = folder.path.string();
    for (size_t at; (at = message.find("{F}")) != std::string::npos;)
      message.replace(at, 3, folderText);
    if (size_t at = message.find("{N}"); at != std::string::npos)
      message.replace(at, 3, std::to_string(path.size()));
    Door door = StartDoor(DemoPath(), {"1"}, path, folder, {"VPC_KEYS=q"});
    EXPECT_EQ(testsupport::WaitForExit(door.child), 2);
    EXPECT_NE(ReadFile(door.errors).find("vpcdemo: VPC_WATCH: " + message), std::string::npos)
        << ReadFile(door.errors);
    EXPECT_EQ(Exists(path), c.pathKept);
    EXPECT_FALSE(Exists(folder / "screen.txt"));  // the program never ran
    if (live >= 0) {
      EXPECT_TRUE(IsSocket(path));
      close(live);
      live = -1;
    }
    chmod(folder.path.c_str(), 0700);
  }
}

// A door that ended without removing its socket left one that refuses
// connections: the next door replaces it.
TEST(WatchSocket, ADeadDoorsSocketIsReplaced) {
  ScratchFolder folder("watch_");
  std::string path = folder / "node1";
  int dead = Listen(path);
  ASSERT_GE(dead, 0);
  close(dead);
  ASSERT_TRUE(IsSocket(path));
  Door door = StartDoor(DemoPath(), {"1"}, path, folder);
  WatchClient watcher;
  ASSERT_TRUE(WaitUntil([&] { return watcher.Connect(path); })) << ReadFile(door.errors);
  ASSERT_TRUE(watcher.ReadUntil([&] { return watcher.Shows("Press 1 key."); }));
  watcher.SendKey(kKeyA);
  ASSERT_TRUE(watcher.ReadToEnd());
  EXPECT_TRUE(watcher.ended);
  EXPECT_EQ(testsupport::WaitForExit(door.child), 'a');
  EXPECT_FALSE(Exists(path));
}

// How a watcher of another user fared, as its process's exit status.
constexpr int kPeerClosedAtOnce = 0;
constexpr int kPeerGotBytes = 1;
constexpr int kPeerCannotConnect = 2;
constexpr int kPeerNotClosed = 3;
constexpr uid_t kNobody = 65534;
constexpr int kPeerWaitMs = 15000;

// Connects as user `uid` and types 'z'; the door is to hang up at once.
int ConnectAs(uid_t uid, const std::string& path) {
  pid_t pid = fork();
  if (pid == 0) {
    if (setgid(kNobody) != 0 || setuid(uid) != 0) _exit(kPeerCannotConnect);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, path.data(), path.size());
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
      _exit(kPeerCannotConnect);
    const char key[] = {0x10, 0x04, 0x00, 0x7A, 0x2C, 0x00, 0x00};
    (void)send(fd, key, sizeof key, MSG_NOSIGNAL);
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kPeerWaitMs) <= 0) _exit(kPeerNotClosed);
    char byte;
    _exit(read(fd, &byte, 1) > 0 ? kPeerGotBytes : kPeerClosedAtOnce);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The test runs as root: it opens the folder and socket up after the door
// made them, so that only the check of each peer's user stands between
// another user and the door's keyboard.
TEST(WatchSocket, APeerOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  ScratchFolder folder("watch_");
  std::string path = folder / "node1";
  Door door = StartDoor(DemoPath(), {"1"}, path, folder);
  ASSERT_TRUE(WaitUntil([&] { return IsSocket(path); })) << ReadFile(door.errors);
  ASSERT_EQ(chmod(folder.path.c_str(), 0777), 0);
  ASSERT_EQ(chmod(path.c_str(), 0777), 0);
  EXPECT_EQ(ConnectAs(kNobody, path), kPeerClosedAtOnce);

  // Root's watcher is served, and the refused 'z' never reached the door.
  WatchClient watcher;
  ASSERT_TRUE(watcher.Connect(path));
  ASSERT_TRUE(watcher.ReadUntil([&] { return watcher.Shows("Press 1 key."); }));
  watcher.SendKey(kKeyA);
  ASSERT_TRUE(watcher.ReadToEnd());
  EXPECT_TRUE(watcher.Shows("Key 1: char 61h 'a'  scan 1Eh"));
  EXPECT_EQ(testsupport::WaitForExit(door.child), 'a');
  chmod(folder.path.c_str(), 0700);
}

}  // namespace
}  // namespace host
