// Cells, cursor and scrolling for the console, direct or through int 10h.
#include "pc/crt/console_screen.h"

#include "pc/bios/speaker_ports.h"
#include "pc/bios/video.h"
#include "pc/core/interrupts.h"
#include "pc/core/memory.h"
#include "pc/crt/console.h"

namespace pc {

namespace {

constexpr uint8_t kInterruptVideo = 0x10;
constexpr uint8_t kSetCursorPosition = 0x02;
constexpr uint8_t kGetCursorPosition = 0x03;
constexpr uint8_t kScrollUp = 0x06;
constexpr uint8_t kReadCharAttr = 0x08;
constexpr uint8_t kWriteCharAttr = 0x09;
constexpr uint8_t kTeletype = 0x0E;
constexpr uint8_t kConsolePage = 0;
constexpr uint8_t kBell = 0x07;

// Prepares the registers without making the call, so that callers can add their own. BH is the
// page here; a service that uses BH for something else must overwrite it.
Regs VideoCall(uint8_t function, uint8_t al = 0) {
  Regs r;
  r.set_ah(function);
  r.set_al(al);
  r.set_bh(kConsolePage);
  return r;
}

}  // namespace

ScreenPos ReadConsoleCursor() {
  if (!consoleViaBios) return ScreenPos{CursorRowOf(kConsolePage), CursorColumnOf(kConsolePage)};
  Regs r = VideoCall(kGetCursorPosition);
  CallInterrupt(kInterruptVideo, r);
  return ScreenPos{r.dh(), r.dl()};
}

// Goes through int 10h whatever consoleViaBios says.
void SetConsoleCursor(ScreenPos p) {
  Regs r = VideoCall(kSetCursorPosition);
  r.set_dh(uint8_t(p.row));
  r.set_dl(uint8_t(p.column));
  CallInterrupt(kInterruptVideo, r);
}

void DrawConsoleCell(ScreenPos p, uint8_t ch, uint8_t attr) {
  if (!consoleViaBios) {
    WriteCell(kConsolePage, p.row, p.column, ch, attr);
    return;
  }
  // Service 09h writes at the cursor and does not advance it, so the cursor has to be moved first.
  // It stays at p afterwards; WriteConsoleBytes sets the final position once its run is done.
  SetConsoleCursor(p);
  Regs r = VideoCall(kWriteCharAttr, ch);
  r.set_bl(attr);
  r.cx = 1;
  CallInterrupt(kInterruptVideo, r);
}

void BlankConsoleSpan(int row, int fromColumn, int toColumn, uint8_t attr) {
  if (fromColumn > toColumn) return;
  if (!consoleViaBios) {
    for (int col = fromColumn; col <= toColumn; ++col) {
      WriteCell(kConsolePage, row, col, kBlank, attr);
    }
    return;
  }
  // The write needs the cursor at the start of the span, so the caller's position is saved and put
  // back.
  ScreenPos kept = ReadConsoleCursor();
  SetConsoleCursor(ScreenPos{row, fromColumn});
  Regs r = VideoCall(kWriteCharAttr, kBlank);
  r.set_bl(attr);
  // Both ends are included: columns 10 to 79 make a count of 70.
  r.cx = uint16_t(toColumn - fromColumn + 1);
  CallInterrupt(kInterruptVideo, r);
  SetConsoleCursor(kept);
}

void ScrollConsoleUp(int lines, uint8_t attr, int top, int left, int bottom, int right) {
  if (!consoleViaBios) {
    ScrollUp(kConsolePage, lines, attr, top, left, bottom, right);
    return;
  }
  Regs r = VideoCall(kScrollUp, uint8_t(lines));
  // For a scroll BH is the attribute of the blanked rows, replacing the page that VideoCall put
  // there.
  r.set_bh(attr);
  r.set_ch(uint8_t(top));
  r.set_cl(uint8_t(left));
  r.set_dh(uint8_t(bottom));
  r.set_dl(uint8_t(right));
  CallInterrupt(kInterruptVideo, r);
}

DirectCells DirectConsoleCells() {
  // The null cells pointer makes PutChar draw each character with DrawConsoleCell instead.
  if (consoleViaBios) return DirectCells{};
  return DirectCells{MemoryAt(Linear(TextSegment(), PageOffset(kConsolePage))), TextRows(),
                     TextColumns()};
}

uint8_t ConsoleAttrAt(ScreenPos p) {
  // A cell read as a word has the attribute in its high byte: 0x0741 is character 0x41 in
  // attribute 0x07.
  if (!consoleViaBios) return uint8_t(ReadCell(kConsolePage, p.row, p.column) >> 8);
  // Service 08h reads at the cursor too, hence the same save and restore.
  ScreenPos kept = ReadConsoleCursor();
  SetConsoleCursor(p);
  Regs r = VideoCall(kReadCharAttr);
  CallInterrupt(kInterruptVideo, r);
  SetConsoleCursor(kept);
  return r.ah();
}

void ConsoleBell() {
  if (!consoleViaBios) {
    BiosBeep(kBellHz, kBellNs);
    return;
  }
  Regs r = VideoCall(kTeletype, kBell);
  CallInterrupt(kInterruptVideo, r);
}

}  // namespace pc
