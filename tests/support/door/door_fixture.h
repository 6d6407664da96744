// A fresh machine for each kit test, with the local screen readable from
// video memory and a scripted caller's line in place of a serial port.
#pragma once
#include <cstdint>
#include <deque>
#include <string>

#include "comm/port.h"
#include "pc/core/machine.h"

// 1996-12-21 (a Saturday) at the given time of day, as machine local time.
int64_t LocalSeconds(int hour, int minute, int second, int day = 21);

struct DoorMachineOptions {
  pc::VideoAdapter video = pc::VideoAdapter::kVga;
  std::string workingDirectory;  // empty: the host's
};

// Boots the machine with a manual clock at startLocalSeconds, loads the
// program and puts the kit's and the console's state back to their start
// values, in local mode as StartDoor leaves it.
void BootDoorMachine(int64_t startLocalSeconds, const DoorMachineOptions& options = {});

// The caller's side of a scripted line: bytes the caller has typed and is
// about to send, and every byte the door sent.
struct ScriptedLine {
  std::deque<uint8_t> incoming;
  std::string sent;
  bool carrier = true;
  int receiveFlushes = 0;
  int transmitFlushes = 0;
  int closes = 0;
  uint16_t receiveStatus = kCommOk;  // CommStatus the next received byte reports
};
extern ScriptedLine scriptedLine;

// Remote mode on the scripted line: the driver table's slots the kit uses
// serve it, DoorSession.port points at its port record.
void UseScriptedLine();

// 80 characters of a screen row (1-based) and one cell's attribute, from
// the colour text memory at B800:0000.
std::string ScreenRow(int row);
uint8_t ScreenAttr(int column, int row);
// The cursor of page 0 as the BIOS keeps it, 1-based.
int CursorScreenColumn();
int CursorScreenRow();

// Runs fn until it ends the program; the error level it ends with, or -1
// when it returns. The exit chain is not run.
int ExitLevelOf(void (*fn)());
