#include "tests/support/door/door_fixture.h"

#include "console/ansi_emulator.h"
#include "doorkit/session.h"
#include "host/drive_host_folder.h"
#include "pc/bios/bios_data.h"
#include "pc/boot.h"
#include "pc/core/memory.h"
#include "pc/crt/console.h"
#include "pc/dos/dos.h"
#include "pc/runtime/exit.h"
#include "pc/util/calendar.h"

ScriptedLine scriptedLine;

namespace {

ComPort scriptedPort;
constexpr int kBytesPerCell = 2;
constexpr int kScreenColumns = 80;

void ScriptedReceive(ComPort&, uint8_t& byte) {
  CommStatus = kCommOk;
  if (scriptedLine.incoming.empty()) {
    CommStatus = kCommNothingReceived;
    return;
  }
  byte = scriptedLine.incoming.front();
  scriptedLine.incoming.pop_front();
  CommStatus = scriptedLine.receiveStatus;
}
void ScriptedTransmit(ComPort&, uint8_t byte) {
  CommStatus = kCommOk;
  scriptedLine.sent.push_back(static_cast<char>(byte));
}
bool ScriptedReceiveReady(ComPort&) { return !scriptedLine.incoming.empty(); }
bool ScriptedTransmitReady(ComPort&) { return true; }
uint8_t ScriptedModemStatus(ComPort&) { return scriptedLine.carrier ? pc::kMsrDcd : 0; }
// The line is idle: everything sent has left.
uint8_t ScriptedLineStatus(ComPort&) { return pc::kLsrThrEmpty | pc::kLsrTransmitterEmpty; }
void ScriptedBufferStatus(ComPort&, uint16_t& rxFree, uint16_t& txFree, uint16_t& rxUsed,
                          uint16_t& txUsed) {
  CommStatus = kCommOk;
  rxUsed = static_cast<uint16_t>(scriptedLine.incoming.size());
  rxFree = 0;
  txFree = UINT16_MAX;
  txUsed = 0;
}
void ScriptedClose(ComPort*& port) {
  CommStatus = kCommOk;
  port = nullptr;
  ++scriptedLine.closes;
}
void ScriptedFlush(ComPort&, bool receive, bool transmit) {
  CommStatus = kCommOk;
  if (receive) {
    scriptedLine.incoming.clear();
    ++scriptedLine.receiveFlushes;
  }
  if (transmit) ++scriptedLine.transmitFlushes;
}

}  // namespace

int64_t LocalSeconds(int hour, int minute, int second, int day) {
  return pc::DaysFromCivil(1996, 12, day) * 86400 + hour * 3600 + minute * 60 + second;
}

void BootDoorMachine(int64_t startLocalSeconds, const DoorMachineOptions& options) {
  pc::MachineConfig config;
  host::PutHostRootOnDriveC(config);
  config.clock.mode = pc::ClockMode::kManual;
  config.clock.startLocalSeconds = startLocalSeconds;
  config.video = options.video;
  config.workingDirectory = options.workingDirectory;
  pc::BootMachine(config);
  pc::LoadProgram({"C:\\DOOR.EXE"}, {});
  pc::InitConsoleRuntime();
  ResetParser();
  ResetDoorSession();
  // Local mode as StartDoor leaves it without BBS files: no carrier to
  // watch, no time limit.
  DoorSession.carrierCheck = false;
  DoorSession.timeLimitActive = false;
  scriptedLine = ScriptedLine{};
}

void UseScriptedLine() {
  PortDriver.ReceiveChar = ScriptedReceive;
  PortDriver.TransmitChar = ScriptedTransmit;
  PortDriver.ReceiveReady = ScriptedReceiveReady;
  PortDriver.TransmitReady = ScriptedTransmitReady;
  PortDriver.ReadModemStatus = ScriptedModemStatus;
  PortDriver.FlushBuffers = ScriptedFlush;
  PortDriver.ReadLineStatus = ScriptedLineStatus;
  PortDriver.BufferStatus = ScriptedBufferStatus;
  PortDriver.ClosePort = ScriptedClose;
  scriptedPort = ComPort{};
  DoorSession.port = &scriptedPort;
  DoorSession.localMode = false;
}

std::string ScreenRow(int row) {
  std::string text(kScreenColumns, ' ');
  for (int column = 0; column < kScreenColumns; ++column) {
    text[column] = static_cast<char>(*pc::MemoryAt(
        pc::Linear(pc::kColourTextSegment, ((row - 1) * kScreenColumns + column) * kBytesPerCell)));
  }
  return text;
}

uint8_t ScreenAttr(int column, int row) {
  return *pc::MemoryAt(pc::Linear(pc::kColourTextSegment,
                                  ((row - 1) * kScreenColumns + column - 1) * kBytesPerCell + 1));
}

int CursorScreenColumn() { return pc::BdaByte(pc::kBdaCursorPositions) + 1; }
int CursorScreenRow() { return pc::BdaByte(pc::kBdaCursorPositions + 1) + 1; }

int ExitLevelOf(void (*fn)()) {
  try {
    fn();
  } catch (const pc::HaltUnwind&) {
    return pc::exitCode;
  }
  return -1;
}
