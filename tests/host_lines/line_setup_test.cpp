// The VPC_COMn settings: what each value means and what a bad one says.
#include "host/line_setup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "host/terminal_sharing.h"

namespace host {
namespace {

TEST(LineSpec, ParsesEveryKind) {
  struct Case {
    const char* value;
    LineSpec::Kind kind;
    const char* host;
    uint16_t port;
    bool telnet;
    bool escape;  // the modem's "+++" escape: off unless asked for
    bool utf8;    // the caller's terminal speaks UTF-8: not unless said
  };
  const Case cases[] = {
      {"none", LineSpec::Kind::kNone, "", 0, true, false, false},
      {"absent", LineSpec::Kind::kAbsent, "", 0, true, false, false},
      {"listen:0.0.0.0:2323", LineSpec::Kind::kListen, "0.0.0.0", 2323, true, false, false},
      {"listen:[::1]:23,raw", LineSpec::Kind::kListen, "::1", 23, false, false, false},
      {"tcp:bbs.example:23", LineSpec::Kind::kTcp, "bbs.example", 23, true, false, false},
      {"tcp:10.0.0.1:6400,telnet", LineSpec::Kind::kTcp, "10.0.0.1", 6400, true, false, false},
      {"fd:3,raw", LineSpec::Kind::kFd, "", 0, false, false, false},
      {"fd:3,escape", LineSpec::Kind::kFd, "", 0, true, true, false},
      {"listen:[::1]:23,raw,escape", LineSpec::Kind::kListen, "::1", 23, false, true, false},
      {"tcp:h:23,escape,raw", LineSpec::Kind::kTcp, "h", 23, false, true, false},
      {"stdio", LineSpec::Kind::kStdio, "", 0, true, false, false},
      {"fd:3,utf8", LineSpec::Kind::kFd, "", 0, true, false, true},
      {"listen:127.0.0.1:23,utf8,raw", LineSpec::Kind::kListen, "127.0.0.1", 23, false, false,
       true},
      {"tcp:h:23,escape,utf8", LineSpec::Kind::kTcp, "h", 23, true, true, true},
      {"stdio,utf8", LineSpec::Kind::kStdio, "", 0, true, false, true},
  };
  for (const Case& c : cases) {
    LineSpec s;
    EXPECT_EQ(ParseLineSpec(c.value, s), "") << c.value;
    EXPECT_EQ(s.kind, c.kind) << c.value;
    EXPECT_EQ(s.host, c.host) << c.value;
    EXPECT_EQ(s.port, c.port) << c.value;
    EXPECT_EQ(s.telnet, c.telnet) << c.value;
    EXPECT_EQ(s.escape, c.escape) << c.value;
    EXPECT_EQ(s.utf8, c.utf8) << c.value;
  }
  LineSpec s;
  EXPECT_EQ(ParseLineSpec("tty:/dev/pts/7,odd", s), "");  // a path may hold a comma
  EXPECT_EQ(s.path, "/dev/pts/7,odd");
  EXPECT_FALSE(s.utf8);
  // In a tty setting only a last ",utf8" is an option.
  EXPECT_EQ(ParseLineSpec("tty:/dev/pts/7,odd,utf8", s), "");
  EXPECT_EQ(s.kind, LineSpec::Kind::kTty);
  EXPECT_EQ(s.path, "/dev/pts/7,odd");
  EXPECT_TRUE(s.utf8);
  EXPECT_EQ(ParseLineSpec("tty:/dev/ttyS0,raw", s), "");
  EXPECT_EQ(s.path, "/dev/ttyS0,raw");
  EXPECT_EQ(ParseLineSpec("fd:12", s), "");
  EXPECT_EQ(s.fd, 12);
}

TEST(LineSpec, SaysWhatIsWrong) {
  struct Case {
    const char* value;
    const char* error;
  };
  const Case cases[] = {
      {"modem",
       "unknown line 'modem' (none, absent, listen:ADDR:PORT, tcp:HOST:PORT, fd:N, "
       "tty:PATH or stdio)"},
      {"listen:2323", "expected ADDRESS:PORT"},
      {"listen::2323", "the address is empty"},
      {"listen:0.0.0.0:99999", "'99999' is not a port number (1 to 65535)"},
      {"tcp:host", "expected ADDRESS:PORT"},
      {"tcp:h:0", "'0' is not a port number (1 to 65535)"},
      {"fd:x", "'x' is not a descriptor number"},
      {"tcp:h:23,fast", "unknown option 'fast' (raw, telnet, escape or utf8)"},
      {"tcp:h:23,raw,fast", "unknown option 'fast' (raw, telnet, escape or utf8)"},
      {"fd:3,", "unknown option '' (raw, telnet, escape or utf8)"},
      {"fd:3,escape,", "unknown option '' (raw, telnet, escape or utf8)"},
      {"fd:3,UTF8", "unknown option 'UTF8' (raw, telnet, escape or utf8)"},
      {"stdio,raw", "'raw' is for network lines only"},
      {"stdio,escape", "'escape' is for network lines only"},
      {"stdio,utf8,telnet", "'telnet' is for network lines only"},
      {"stdio,latin1", "unknown option 'latin1' (raw, telnet, escape or utf8)"},
      {"none,utf8", "'none' takes no options"},
      {"absent,raw", "'absent' takes no options"},
      {"none:1",
       "unknown line 'none:1' (none, absent, listen:ADDR:PORT, tcp:HOST:PORT, fd:N, "
       "tty:PATH or stdio)"},
  };
  for (const Case& c : cases) {
    LineSpec s;
    EXPECT_EQ(ParseLineSpec(c.value, s), c.error) << c.value;
  }
}

TEST(SerialLineSettings, ReadsTheComSettingsAndNamesTheBadOne) {
  SerialLineSettings settings;
  EXPECT_EQ(
      ParseSerialLineSettings({"PATH=/bin", "VPC_COM2=absent", "VPC_COM5=tcp:h:23"}, settings), "");
  EXPECT_EQ(settings.com[1].kind, LineSpec::Kind::kAbsent);
  EXPECT_EQ(settings.com[4].kind, LineSpec::Kind::kTcp);
  pc::MachineConfig config;
  ApplySerialLineSettings(settings, config);
  EXPECT_FALSE(config.uartPresent[1]);
  EXPECT_TRUE(config.uartPresent[4]);  // a line brings its UART
  EXPECT_TRUE(config.uartPresent[0]);

  EXPECT_EQ(ParseSerialLineSettings({"VPC_COM3=tcp:h:0"}, settings),
            "VPC_COM3: '0' is not a port number (1 to 65535)");
  EXPECT_EQ(ParseSerialLineSettings({"VPC_COM1=stdio", "VPC_COM2=stdio"}, settings),
            "VPC_COMn: only one line can be stdio");
  EXPECT_EQ(ParseSerialLineSettings({"VPC_COM10=none"}, settings), "");  // not ours
}

TEST(SerialLineSettings, HardwareSettings) {
  SerialLineSettings settings;
  ASSERT_EQ(
      ParseSerialLineSettings({"VPC_FOSSIL=on", "VPC_UART=8250b", "VPC_UART_PACING=off"}, settings),
      "");
  pc::MachineConfig config;
  ApplySerialLineSettings(settings, config);
  EXPECT_TRUE(config.fossil);
  EXPECT_EQ(config.uartType, pc::UartType::k8250B);
  EXPECT_FALSE(config.uartPacing);

  ASSERT_EQ(ParseSerialLineSettings({}, settings), "");
  pc::MachineConfig defaults;
  ApplySerialLineSettings(settings, defaults);
  EXPECT_FALSE(defaults.fossil);
  EXPECT_EQ(defaults.uartType, pc::UartType::k16550A);
  EXPECT_TRUE(defaults.uartPacing);

  EXPECT_EQ(ParseSerialLineSettings({"VPC_FOSSIL=yes"}, settings),
            "VPC_FOSSIL: 'yes' is neither on nor off");
  EXPECT_EQ(ParseSerialLineSettings({"VPC_UART=16750"}, settings),
            "VPC_UART: unknown UART '16750' (8250b, 16450, 16550 or 16550a)");
}

// Lines that would share standard input or output (the sysop's keyboard and
// screen) with the caller, by descriptor or by the file behind it.
TEST(SerialLineSettings, LinesOnTheSysopsDescriptorsAreFound) {
  int sameAsOutput = dup(STDOUT_FILENO);
  ASSERT_GE(sameAsOutput, 0);
  int other[2];
  ASSERT_EQ(pipe(other), 0);
  struct Case {
    std::vector<std::string> settings;
    std::string found;
  };
  const Case cases[] = {
      {{"VPC_COM1=stdio"}, "VPC_COM1"},
      {{"VPC_COM1=none", "VPC_COM3=fd:0"}, "VPC_COM3"},
      {{"VPC_COM2=fd:1,raw"}, "VPC_COM2"},
      {{"VPC_COM1=fd:" + std::to_string(sameAsOutput)}, "VPC_COM1"},
      {{"VPC_COM1=tty:/proc/self/fd/1"}, "VPC_COM1"},
      {{"VPC_COM1=fd:" + std::to_string(other[0])}, ""},
      {{"VPC_COM1=tty:/proc/self/fd/" + std::to_string(other[1]), "VPC_COM2=tcp:h:23",
        "VPC_COM4=absent"},
       ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    SerialLineSettings settings;
    ASSERT_EQ(ParseSerialLineSettings(c.settings, settings), "");
    EXPECT_EQ(LineOnSysopTerminal(settings), c.found) << c.settings.front();
  }
  close(sameAsOutput);
  close(other[0]);
  close(other[1]);
}

// Lines on standard error, where the log goes by default: by descriptor or
// by the file behind it, and any stdio line. Standard error is a pipe of
// the test's own meanwhile, so that it is surely not standard output.
TEST(SerialLineSettings, LinesOnStandardErrorAreFound) {
  int errorPipe[2], other[2];
  ASSERT_EQ(pipe(errorPipe), 0);
  ASSERT_EQ(pipe(other), 0);
  int savedError = dup(STDERR_FILENO);
  ASSERT_GE(savedError, 0);
  ASSERT_EQ(dup2(errorPipe[1], STDERR_FILENO), STDERR_FILENO);
  int sameAsError = dup(STDERR_FILENO);
  struct Case {
    std::vector<std::string> settings;
    std::string found;
  };
  const Case cases[] = {
      {{"VPC_COM1=stdio"}, "VPC_COM1"},
      {{"VPC_COM1=none", "VPC_COM2=fd:2,raw"}, "VPC_COM2"},
      {{"VPC_COM3=fd:" + std::to_string(sameAsError)}, "VPC_COM3"},
      {{"VPC_COM1=tty:/proc/self/fd/2"}, "VPC_COM1"},
      {{"VPC_COM1=fd:1"}, ""},
      {{"VPC_COM1=fd:" + std::to_string(other[1]),
        "VPC_COM2=tty:/proc/self/fd/" + std::to_string(other[0]), "VPC_COM3=tcp:h:23"},
       ""},
      {{}, ""},
  };
  std::vector<std::string> found;
  for (const Case& c : cases) {
    SerialLineSettings settings;
    EXPECT_EQ(ParseSerialLineSettings(c.settings, settings), "");
    found.push_back(LineOnStandardError(settings));
  }
  dup2(savedError, STDERR_FILENO);
  close(savedError);
  for (size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i], cases[i].found) << (cases[i].settings.empty() ? "" : cases[i].settings[0]);
  }
  for (int fd : {errorPipe[0], errorPipe[1], other[0], other[1], sameAsError}) close(fd);
}

}  // namespace
}  // namespace host
