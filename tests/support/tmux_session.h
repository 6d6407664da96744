// A real terminal for the tests: tmux runs a shell command line in a
// detached session of a fixed size on a server of its own (its socket in a
// scratch folder, no configuration file), types keys as a terminal sends
// them and shows what reached the screen.
#pragma once
#include <chrono>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/wait_until.h"

namespace testsupport {

class TmuxSession {
 public:
  TmuxSession(const std::string& commandLine, int columns, int rows);
  // Ends the server and everything still running in it.
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // The session is there (tmux started it).
  bool started() const { return started_; }
  // One key by its tmux name: F1, C-Up, M-x, S-PPage, Enter, q.
  void SendKey(const std::string& key) const;
  // Text typed as it stands, all at once.
  void SendText(const std::string& text) const;
  // Text typed as it stands a character at a time, with a pause after each,
  // as a person types.
  void Type(const std::string& text, std::chrono::milliseconds gap) const;
  void Resize(int columns, int rows) const;

  // The pane's rows as text, '\n' after each; with colours, with the
  // escape sequences of their attributes.
  std::string Screen(bool withColours = false) const;
  std::vector<std::string> Rows() const;
  std::string TopRow() const;
  // A tmux format expanded for the pane ("#{cursor_x}"), with its '\n'.
  std::string Show(const std::string& format) const;
  // Waits until the text stands anywhere on the screen.
  bool WaitForText(const std::string& text, std::chrono::milliseconds limit = kShowWait) const;
  // Waits until the text stands on the top row.
  bool WaitForTopRow(const std::string& text, std::chrono::milliseconds limit = kShowWait) const;

 private:
  std::vector<std::string> Command(const std::vector<std::string>& args) const;
  bool Run(const std::vector<std::string>& args) const;
  ScratchFolder folder_{"tmux-"};  // holds the server's socket
  bool started_ = false;
};

}  // namespace testsupport
