#include "tests/support/tmux_session.h"

#include <thread>

#include "tests/support/files.h"
#include "tests/support/process_runner.h"

namespace testsupport {

namespace {

const char* const kSession = "test";
// Each look at the screen is a tmux process of its own.
constexpr std::chrono::milliseconds kScreenPoll(50);

}  // namespace

TmuxSession::TmuxSession(const std::string& commandLine, int columns, int rows) {
  started_ = Run({"new-session", "-d", "-s", kSession, "-x", std::to_string(columns), "-y",
                  std::to_string(rows), commandLine});
}

TmuxSession::~TmuxSession() { Run({"kill-server"}); }

std::vector<std::string> TmuxSession::Command(const std::vector<std::string>& args) const {
  std::vector<std::string> command{"-S", folder_ / "socket", "-f", "/dev/null"};
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

bool TmuxSession::Run(const std::vector<std::string>& args) const {
  return testsupport::RunProgram({.program = "tmux",
                                  .args = Command(args),
                                  .stdoutFd = kNullFd,
                                  .stderrFd = kNullFd}) == 0;
}

void TmuxSession::SendKey(const std::string& key) const { Run({"send-keys", "-t", kSession, key}); }

void TmuxSession::SendText(const std::string& text) const {
  // tmux takes a ';' that ends an argument as the end of its command.
  std::string literal = text;
  if (literal.ends_with(';')) literal.insert(literal.size() - 1, "\\");
  Run({"send-keys", "-t", kSession, "-l", literal});
}

void TmuxSession::Type(const std::string& text, std::chrono::milliseconds gap) const {
  for (char c : text) {
    SendText(std::string(1, c));
    std::this_thread::sleep_for(gap);
  }
}

void TmuxSession::Resize(int columns, int rows) const {
  Run({"resize-window", "-t", kSession, "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

std::string TmuxSession::Screen(bool withColours) const {
  std::vector<std::string> args{"capture-pane", "-p", "-t", kSession};
  if (withColours) args.push_back("-e");
  return RunCapturing({.program = "tmux", .args = Command(args), .stderrFd = kNullFd}).text;
}

std::vector<std::string> TmuxSession::Rows() const { return Lines(Screen()); }

std::string TmuxSession::TopRow() const {
  std::string screen = Screen();
  return screen.substr(0, screen.find('\n'));
}

std::string TmuxSession::Show(const std::string& format) const {
  return RunCapturing({.program = "tmux",
                       .args = Command({"display-message", "-p", "-t", kSession, format}),
                       .stderrFd = kNullFd})
      .text;
}

bool TmuxSession::WaitForText(const std::string& text, std::chrono::milliseconds limit) const {
  return WaitUntil([&] { return Screen().find(text) != std::string::npos; }, limit, kScreenPoll);
}

bool TmuxSession::WaitForTopRow(const std::string& text, std::chrono::milliseconds limit) const {
  return WaitUntil([&] { return TopRow().find(text) != std::string::npos; }, limit, kScreenPoll);
}

}  // namespace testsupport
