// ECHO, CLS, VER, DATE, TIME, EXIT, REM and PAUSE.
#include <cstdio>

#include "pc/command/break_check.h"
#include "pc/command/dos_calls.h"
#include "pc/command/shell.h"
#include "pc/command/text.h"
#include "pc/core/interrupts.h"
#include "pc/core/memory.h"

namespace pc::command {

namespace {

constexpr uint8_t kVideoVector = 0x10;
constexpr uint8_t kCtrlC = 0x03;
constexpr uint8_t kScrollUp = 0x06;
constexpr uint8_t kSetCursor = 0x02;
constexpr uint8_t kNormalAttribute = 0x07;
// The BIOS keeps the screen's columns at 0040:004A and its last row at
// 0040:0084.
constexpr uint16_t kBiosDataSegment = 0x0040;
constexpr uint16_t kBiosColumns = 0x004A;
constexpr uint16_t kBiosLastRow = 0x0084;
constexpr uint8_t kDefaultColumns = 80;
constexpr uint8_t kDefaultLastRow = 24;
constexpr std::string_view kAnsiClear = "\x1B[2J";
constexpr uint8_t kLineRoom = 80;

// One line typed through 0Ah.
std::string ReadLine() {
  PokeByte(WorkSegment(), kLineBufferOffset + 1, 0);  // no template
  std::string line = ReadBufferedLine(kLineRoom);
  if (!IsDevice(kStdIn)) Out(kCrLf);  // at the keyboard the editor ends the line
  return line;
}

bool AsksForChange(const Shell& shell) { return shell.interactive && shell.batches.empty(); }

}  // namespace

void Pause() {
  Out(kPressAnyKey);
  if (ReadCharNoEcho() == kCtrlC) {
    Out("^C");
    NoteBreak();
  }
  Out(kCrLf);
}

void RunEcho(Shell& shell, std::string_view args) {
  if (!args.empty() && args[0] == '.') return Out(std::string(args.substr(1)) + "\r\n");
  std::string_view text = args.empty() ? args : args.substr(1);  // the blank after ECHO
  std::string word = Upper(Trim(text));
  if (word.empty()) return Out(shell.echo ? "ECHO is on\r\n" : "ECHO is off\r\n");
  if (word == "ON") {
    shell.echo = true;
  } else if (word == "OFF") {
    shell.echo = false;
  } else {
    Out(std::string(text) + "\r\n");
  }
}

void RunCls(Shell& shell, std::string_view args) {
  if (!IsDevice(kStdOut)) return Out(kAnsiClear);
  uint8_t columns = PeekByte(kBiosDataSegment, kBiosColumns);
  uint8_t lastRow = PeekByte(kBiosDataSegment, kBiosLastRow);
  Regs r;
  r.set_ah(kScrollUp);
  r.set_al(0);  // the whole window
  r.set_bh(kNormalAttribute);
  r.cx = 0;
  r.set_dh(lastRow ? lastRow : kDefaultLastRow);
  r.set_dl(uint8_t((columns ? columns : kDefaultColumns) - 1));
  CallInterrupt(kVideoVector, r);
  Regs c;
  c.set_ah(kSetCursor);
  c.set_bh(0);
  c.dx = 0;
  CallInterrupt(kVideoVector, c);
}

void RunVer(Shell& shell, std::string_view args) { Out("\r\n" + VersionText() + "\r\n\r\n"); }

void RunDate(Shell& shell, std::string_view args) {
  Out("Current date is " + DateText() + "\r\n");
  if (!AsksForChange(shell)) return;
  Out("Enter new date (mm-dd-yy): ");
  std::string typed(Trim(ReadLine()));
  if (typed.empty()) return;
  unsigned month = 0, day = 0, year = 0;
  Regs r;
  bool parsed = std::sscanf(typed.c_str(), "%u-%u-%u", &month, &day, &year) == 3;
  if (parsed) {
    if (year < 100) year += year < 80 ? 2000 : 1900;
    r.set_ah(0x2B);
    r.cx = uint16_t(year);
    r.set_dh(uint8_t(month));
    r.set_dl(uint8_t(day));
    MsDos(r);
  }
  if (!parsed || r.al() != 0) Out("Invalid date\r\n");
}

void RunTime(Shell& shell, std::string_view args) {
  Time t = GetTime();
  char text[48];
  unsigned shown = t.hour % 12 == 0 ? 12 : t.hour % 12;
  std::snprintf(text, sizeof text, "Current time is %2u:%02u:%02u.%02u%c\r\n", shown,
                unsigned(t.minute), unsigned(t.second), unsigned(t.hundredths),
                t.hour >= 12 ? 'p' : 'a');
  Out(text);
  if (!AsksForChange(shell)) return;
  Out("Enter new time: ");
  std::string typed(Trim(ReadLine()));
  if (typed.empty()) return;
  unsigned hour = 0, minute = 0, second = 0;
  int got = std::sscanf(typed.c_str(), "%u:%u:%u", &hour, &minute, &second);
  Regs r;
  if (got >= 2) {
    r.set_ah(0x2D);
    r.set_ch(uint8_t(hour));
    r.set_cl(uint8_t(minute));
    r.set_dh(uint8_t(second));
    r.set_dl(0);
    MsDos(r);
  }
  if (got < 2 || r.al() != 0) Out("Invalid time\r\n");
}

void RunExit(Shell& shell, std::string_view args) { shell.exitRequested = true; }

void RunRem(Shell& shell, std::string_view args) {}

void RunPause(Shell& shell, std::string_view args) { Pause(); }

}  // namespace pc::command
