// The program's log: one destination for the whole run, a file that a
// setting names or standard error, with lines as host/log_text.h makes
// them. Each line goes out whole in one write, and the log never makes the
// program wait: a destination that cannot take a line at once (a pipe that
// nobody reads) loses that line.
#pragma once
#include <string>
#include <string_view>

namespace host {

// Lines kept while the log is held; later ones are counted, not kept.
constexpr size_t kMostHeldLogLines = 1000;

// Opens a log file for appending (created when missing). Returns the
// descriptor, or -1 with the reason in error.
int OpenLogFile(const std::string& path, std::string& error);

// Starts the log on the descriptor under the tag ("glyphrack[4242]"). A
// descriptor the log owns is closed by StopLog.
void StartLog(int fd, bool owned, std::string tag);
// Writes what is held and ends the log.
void StopLog();
bool LogStarted();

// One line of text (any bytes), stamped and escaped; nothing without a log.
// Safe from several threads at once.
void WriteLogLine(std::string_view text);

// While the machine's screen is painted on the terminal the log goes to,
// lines wait in memory and go out, in order, when they are released.
void HoldLogLines();
void ReleaseLogLines();

}  // namespace host
