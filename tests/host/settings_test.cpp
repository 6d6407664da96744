// The VPC_ settings: what each value makes of the machine's configuration,
// and the message a bad value gets.
#include "host/settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace host {
namespace {

struct Parsed {
  std::string error;
  HostSettings settings;
  std::vector<std::string> unknown;
};

Parsed Parse(std::vector<std::string> env, bool tty = false,
             std::string callerLineOnTerminal = "") {
  Parsed p;
  p.error = ParseSettings(env, HostFacts{tty, callerLineOnTerminal}, p.settings, p.unknown);
  return p;
}

TEST(Settings, DefaultsFollowTheTerminal) {
  Parsed onTerminal = Parse({"HOME=/root", "TERM=xterm"}, true);
  ASSERT_EQ(onTerminal.error, "");
  EXPECT_EQ(onTerminal.settings.screen, ScreenMode::kTty);
  EXPECT_EQ(onTerminal.settings.sound, SoundMode::kBell);
  EXPECT_EQ(onTerminal.settings.config.video, pc::VideoAdapter::kVga);
  EXPECT_EQ(onTerminal.settings.config.dosMajor, 6);
  EXPECT_EQ(onTerminal.settings.config.dosMinor, 22);
  EXPECT_EQ(onTerminal.settings.config.clock.mode, pc::ClockMode::kReal);
  EXPECT_LT(onTerminal.settings.config.clock.startLocalSeconds, 0);  // the host's time
  EXPECT_EQ(onTerminal.settings.driveFolders[2], "/");
  EXPECT_EQ(onTerminal.settings.log, LogMode::kStandardError);
  EXPECT_EQ(onTerminal.settings.dosComspec, "Z:\\COMMAND.COM");
  EXPECT_EQ(onTerminal.settings.dosPath, "Z:\\");
  EXPECT_EQ(onTerminal.settings.config.expandedMemoryKb, 4096u);
  EXPECT_EQ(onTerminal.settings.config.extendedMemoryKb, 16384u);
  EXPECT_TRUE(onTerminal.unknown.empty());
  EXPECT_EQ(Parse({}, false).settings.screen, ScreenMode::kNone);
}

// A caller's line on this terminal: no sysop's screen there by default, and
// none when asked for; a dump still can be.
TEST(Settings, ACallerOnTheTerminalKeepsTheSysopsScreenOffIt) {
  EXPECT_EQ(Parse({}, true, "VPC_COM1").settings.screen, ScreenMode::kNone);
  Parsed asked = Parse({"VPC_SCREEN=tty"}, true, "VPC_COM2");
  EXPECT_EQ(asked.error,
            "VPC_SCREEN: 'tty' would give the caller's line VPC_COM2 the sysop's keyboard and "
            "screen (it is on this terminal); use none or dump:PATH");
  EXPECT_EQ(Parse({"VPC_SCREEN=dump:/tmp/screen.txt"}, true, "VPC_COM1").settings.screen,
            ScreenMode::kDump);
}

struct GoodCase {
  std::string entry;
  std::function<void(const HostSettings&)> check;
};

TEST(Settings, GoodValues) {
  const GoodCase cases[] = {
      {"VPC_SCREEN=none", [](auto& s) { EXPECT_EQ(s.screen, ScreenMode::kNone); }},
      {"VPC_SCREEN=dump:/tmp/screen.txt",
       [](auto& s) {
         EXPECT_EQ(s.screen, ScreenMode::kDump);
         EXPECT_EQ(s.dumpPath, "/tmp/screen.txt");
       }},
      {"VPC_KEYS=ab{Enter}{Alt-X}",
       [](auto& s) { EXPECT_EQ(s.config.keyScript, "ab{Enter}{Alt-X}"); }},
      {"VPC_CLOCK=real", [](auto& s) { EXPECT_LT(s.config.clock.startLocalSeconds, 0); }},
      {"VPC_CLOCK=2026-12-22T23:59:30",
       [](auto& s) {
         // 2026-12-22 is day 20809 after 1970-01-01.
         EXPECT_EQ(s.config.clock.startLocalSeconds, 20809LL * 86400 + 23 * 3600 + 59 * 60 + 30);
         EXPECT_EQ(s.config.clock.rate, 1.0);
         EXPECT_EQ(s.config.clock.mode, pc::ClockMode::kReal);
       }},
      {"VPC_CLOCK=2000-02-29T00:00:00,x60",
       [](auto& s) {
         EXPECT_EQ(s.config.clock.startLocalSeconds, 11016LL * 86400);
         EXPECT_EQ(s.config.clock.rate, 60.0);
       }},
      {"VPC_CLOCK=1980-01-01T12:00:00,x0.5", [](auto& s) { EXPECT_EQ(s.config.clock.rate, 0.5); }},
      {"VPC_CLOCK=1996-12-21T12:00:00,manual",
       [](auto& s) {
         // 1996-12-21 is day 9851 after 1970-01-01.
         EXPECT_EQ(s.config.clock.startLocalSeconds, 9851LL * 86400 + 12 * 3600);
         EXPECT_EQ(s.config.clock.mode, pc::ClockMode::kManual);
       }},
      {"VPC_VIDEO=mda", [](auto& s) { EXPECT_EQ(s.config.video, pc::VideoAdapter::kMda); }},
      {"VPC_VIDEO=EGA", [](auto& s) { EXPECT_EQ(s.config.video, pc::VideoAdapter::kEga); }},
      {"VPC_VIDEO=cga", [](auto& s) { EXPECT_EQ(s.config.video, pc::VideoAdapter::kCga); }},
      {"VPC_DOS=3.3",
       [](auto& s) {
         EXPECT_EQ(s.config.dosMajor, 3);
         EXPECT_EQ(s.config.dosMinor, 30);
       }},
      {"VPC_DOS=5",
       [](auto& s) {
         EXPECT_EQ(s.config.dosMajor, 5);
         EXPECT_EQ(s.config.dosMinor, 0);
       }},
      {"VPC_DOS=7.10", [](auto& s) { EXPECT_EQ(s.config.dosMinor, 10); }},
      {"VPC_SOUND=none", [](auto& s) { EXPECT_EQ(s.sound, SoundMode::kNone); }},
      {"VPC_LOG=/tmp/door.log",
       [](auto& s) {
         EXPECT_EQ(s.log, LogMode::kFile);
         EXPECT_EQ(s.logPath, "/tmp/door.log");
       }},
      {"VPC_LOG=none", [](auto& s) { EXPECT_EQ(s.log, LogMode::kNone); }},
      {"VPC_WATCH=/tmp/node1", [](auto& s) { EXPECT_EQ(s.watchPath, "/tmp/node1"); }},
      // 107 bytes: the most a socket's address holds.
      {"VPC_WATCH=/tmp/" + std::string(102, 'w'),
       [](auto& s) { EXPECT_EQ(s.watchPath.size(), 107u); }},
      {"VPC_DRIVE_D=/tmp/", [](auto& s) { EXPECT_EQ(s.driveFolders[3], "/tmp"); }},
      {"VPC_DRIVE_Y=/", [](auto& s) { EXPECT_EQ(s.driveFolders[24], "/"); }},
      {"VPC_COMSPEC=C:\\4DOS\\SHELL.COM",
       [](auto& s) { EXPECT_EQ(s.dosComspec, "C:\\4DOS\\SHELL.COM"); }},
      {"VPC_PATH=C:\\DOS;Z:\\", [](auto& s) { EXPECT_EQ(s.dosPath, "C:\\DOS;Z:\\"); }},
      {"VPC_PATH=", [](auto& s) { EXPECT_EQ(s.dosPath, ""); }},
      {"VPC_EMS=0", [](auto& s) { EXPECT_EQ(s.config.expandedMemoryKb, 0u); }},
      {"VPC_EMS=16", [](auto& s) { EXPECT_EQ(s.config.expandedMemoryKb, 16u); }},
      {"VPC_EMS=32768", [](auto& s) { EXPECT_EQ(s.config.expandedMemoryKb, 32768u); }},
      {"VPC_XMS=0", [](auto& s) { EXPECT_EQ(s.config.extendedMemoryKb, 0u); }},
      {"VPC_XMS=1", [](auto& s) { EXPECT_EQ(s.config.extendedMemoryKb, 1u); }},
      {"VPC_XMS=65535", [](auto& s) { EXPECT_EQ(s.config.extendedMemoryKb, 65535u); }},
  };
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(c.entry);
    Parsed p = Parse({c.entry});
    ASSERT_EQ(p.error, "");
    c.check(p.settings);
  }
}

struct BadCase {
  std::string entry;
  std::string messageStart;  // the setting's name comes first
};

TEST(Settings, BadValuesNameTheSetting) {
  const BadCase cases[] = {
      {"VPC_SCREEN=tty", "VPC_SCREEN: 'tty' needs standard output on a terminal"},
      {"VPC_SCREEN=vga", "VPC_SCREEN: unknown screen 'vga'"},
      {"VPC_SCREEN=dump:", "VPC_SCREEN: 'dump:' needs a file name"},
      {"VPC_SCREEN=dump:/no/such/folder/x.txt", "VPC_SCREEN: the folder of the dump file"},
      {"VPC_SCREEN=dump:/tmp", "VPC_SCREEN: '/tmp' is a folder"},
      {"VPC_SCREEN=dump:/tmp/" + std::string(5000, 'x'),
       "VPC_SCREEN: the dump file name is too long"},
      {"VPC_KEYS={Foo}", "VPC_KEYS: key script:"},
      {"VPC_KEYS=abc{Enter", "VPC_KEYS: key script:"},
      {"VPC_CLOCK=yesterday", "VPC_CLOCK: expected 'real' or a start time"},
      {"VPC_CLOCK=2026-12-22 10:00:00", "VPC_CLOCK: expected"},
      {"VPC_CLOCK=2026-12-22T10:00", "VPC_CLOCK: expected"},
      {"VPC_CLOCK=2026-02-29T10:00:00", "VPC_CLOCK: no such day"},
      {"VPC_CLOCK=2026-13-01T10:00:00", "VPC_CLOCK: no such month"},
      {"VPC_CLOCK=2026-12-22T24:00:00", "VPC_CLOCK: no such time"},
      {"VPC_CLOCK=1979-12-31T23:59:59", "VPC_CLOCK: the year must be"},
      {"VPC_CLOCK=2026-12-22T10:00:00,x0", "VPC_CLOCK: the speed"},
      {"VPC_CLOCK=2026-12-22T10:00:00,x-2", "VPC_CLOCK: the speed"},
      {"VPC_CLOCK=2026-12-22T10:00:00,xfast", "VPC_CLOCK: the speed"},
      {"VPC_CLOCK=2026-12-22T10:00:00,x", "VPC_CLOCK: the speed"},
      {"VPC_CLOCK=2026-12-22T10:00:00x2", "VPC_CLOCK: expected"},
      {"VPC_CLOCK=2026-12-22T10:00:00,manual,x2", "VPC_CLOCK: expected"},
      {"VPC_CLOCK=2026-12-22T10:00:00,x2,manual", "VPC_CLOCK: the speed"},
      {"VPC_CLOCK=2026-12-22T10:00:00,man", "VPC_CLOCK: expected"},
      {"VPC_VIDEO=xga", "VPC_VIDEO: unknown adapter 'xga'"},
      {"VPC_DOS=six", "VPC_DOS: expected a DOS version"},
      {"VPC_DOS=6.222", "VPC_DOS: expected a DOS version"},
      {"VPC_DOS=6.", "VPC_DOS: expected a DOS version"},
      {"VPC_DOS=1.0", "VPC_DOS: the DOS version must be"},
      {"VPC_SOUND=loud", "VPC_SOUND: unknown sound 'loud'"},
      {"VPC_LOG=", "VPC_LOG: needs the log file's name, or none"},
      {"VPC_LOG=/no/such/folder/door.log", "VPC_LOG: the folder of the log file"},
      {"VPC_LOG=/tmp", "VPC_LOG: '/tmp' is a folder"},
      {"VPC_WATCH=", "VPC_WATCH: needs the socket's path"},
      {"VPC_WATCH=/no/such/folder/node1", "VPC_WATCH: the folder of the socket"},
      {"VPC_WATCH=/tmp", "VPC_WATCH: '/tmp' is a folder"},
      {"VPC_WATCH=/tmp/" + std::string(103, 'w'),
       "VPC_WATCH: the socket path '/tmp/" + std::string(103, 'w') +
           "' is 108 bytes long; a socket's path holds at most 107"},
      {"VPC_DRIVE_D=/no/such/folder", "VPC_DRIVE_D: '/no/such/folder' is not a folder"},
      {"VPC_DRIVE_E=", "VPC_DRIVE_E: needs the host folder"},
      {"VPC_DRIVE_Z=/tmp", "VPC_DRIVE_Z: Z: is the machine's own drive"},
      {"VPC_COMSPEC=", "VPC_COMSPEC: needs the DOS name of the command interpreter"},
      {"VPC_COMSPEC=C:\\A\tB.COM", "VPC_COMSPEC: holds a character DOS cannot keep"},
      {"VPC_PATH=C:\\\xC3\xA9", "VPC_PATH: holds a character DOS cannot keep"},
      {"VPC_EMS=100", "VPC_EMS: expected the size in KB, a multiple of 16"},
      {"VPC_EMS=32784", "VPC_EMS: expected the size in KB"},
      {"VPC_EMS=-16", "VPC_EMS: expected the size in KB"},
      {"VPC_EMS=4M", "VPC_EMS: expected the size in KB"},
      {"VPC_EMS=", "VPC_EMS: expected the size in KB"},
      {"VPC_XMS=65536", "VPC_XMS: expected the size in KB, from 0 (none) to 65535"},
      {"VPC_XMS= 1024", "VPC_XMS: expected the size in KB"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.entry);
    Parsed p = Parse({c.entry});
    EXPECT_EQ(p.error.substr(0, c.messageStart.size()), c.messageStart) << p.error;
  }
}

TEST(Settings, UnknownNamesAreCollectedNotFatal) {
  Parsed p = Parse({"VPC_SCREN=none", "VPC_DRIVE_A=/tmp", "VPC_DRIVE_CC=/tmp", "PATH=/bin"});
  EXPECT_EQ(p.error, "");
  EXPECT_EQ(p.unknown, (std::vector<std::string>{"VPC_SCREN", "VPC_DRIVE_A", "VPC_DRIVE_CC"}));
}

TEST(Settings, FirstBadValueStopsTheParse) {
  Parsed p = Parse({"VPC_VIDEO=mda", "VPC_DOS=x", "VPC_SOUND=loud"});
  EXPECT_EQ(p.error.substr(0, 8), "VPC_DOS:");
}

}  // namespace
}  // namespace host
