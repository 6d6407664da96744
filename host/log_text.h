// How a log line reads:
//
//   2027-01-03 04:56:28 glyphrack[4242]: line added to the wall: "Hi all"
//
// the host's local time, the program, then the text. Every byte of the text
// that is not printable ASCII is shown as an escape, so that nothing in it
// (a caller's name, a line typed on the wall) can drive the terminal the log
// is read on, and a line is always one line.
#pragma once
#include <ctime>
#include <string>
#include <string_view>

namespace host {

// The text with control bytes (00h-1Fh), DEL (7Fh) and FFh (whose glyph is a
// blank) as "\xHH" in upper-case hexadecimal, bytes 80h-FEh as their code
// page 437 glyph in UTF-8, and printable ASCII as it stands. A backslash
// stays one, so that DOS names read as they are ("C:\PCE\PCEDOOR.DA1"): a
// caller who types "\x1B" is shown those four characters, which drive
// nothing.
std::string EscapeLogText(std::string_view bytes);

// "YYYY-MM-DD HH:MM:SS" in the host's local time.
std::string LogTimestamp(std::time_t when);

// The whole line, ended with "\n": time stamp, tag and text, both escaped.
std::string FormatLogLine(std::time_t when, std::string_view tag, std::string_view text);

}  // namespace host
