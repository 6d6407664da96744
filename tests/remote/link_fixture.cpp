#include "tests/remote/link_fixture.h"

#include <cstdio>
#include <memory>

#include "base/heap.h"
#include "comm/comm_init.h"
#include "comm/port.h"
#include "console/ansi_emulator.h"
#include "doorkit/link/remote_link.h"
#include "doorkit/session.h"
#include "host/drive_host_folder.h"
#include "pc/bios/bios_data.h"
#include "pc/boot.h"
#include "pc/core/io_bus.h"
#include "pc/core/memory.h"
#include "pc/crt/console.h"
#include "pc/dos/dos.h"
#include "pc/runtime/exit.h"
#include "pc/serial/serial.h"
#include "pc/serial/uart_registers.h"
#include "pc/util/calendar.h"

namespace remotetest {

namespace {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
constexpr int kBytesPerCell = 2;
constexpr int64_t kNoonSeconds = 12 * 3600;
constexpr uint16_t kDropPort = 1306;
constexpr uint16_t kDropDriver = 1384;
constexpr uint16_t kConfigIrq = 5053;
constexpr uint16_t kConfigBase = 5054;

uint8_t In(uint16_t base, uint16_t offset) { return pc::InPort(uint16_t(base + offset)); }
void Out(uint16_t base, uint16_t offset, uint8_t v) { pc::OutPort(uint16_t(base + offset), v); }

}  // namespace

UartRegisters ReadUartRegisters(uint16_t base) {
  UartRegisters r{};
  r.interruptEnable = In(base, pc::kUartInterruptEnable);
  r.lineControl = In(base, pc::kUartLineControl);
  r.modemControl = In(base, pc::kUartModemControl);
  Out(base, pc::kUartLineControl, uint8_t(r.lineControl | pc::kLcrDlab));
  r.divisorLow = In(base, pc::kUartData);
  r.divisorHigh = In(base, pc::kUartInterruptEnable);
  Out(base, pc::kUartLineControl, r.lineControl);
  r.fifoOn = (In(base, pc::kUartInterruptId) & pc::kIirFifoWorking) != 0;
  return r;
}

std::string Describe(const UartRegisters& r) {
  char text[96];
  std::snprintf(text, sizeof text, "IER %02X LCR %02X MCR %02X divisor %02X%02X FIFO %s",
                r.interruptEnable, r.lineControl, r.modemControl, r.divisorHigh, r.divisorLow,
                r.fifoOn ? "on" : "off");
  return text;
}

void LinkMachineTest::Boot(const LinkMachineOptions& options) {
  pc::MachineConfig config;
  host::PutHostRootOnDriveC(config);
  config.clock.mode = pc::ClockMode::kManual;
  config.clock.startLocalSeconds = pc::DaysFromCivil(1996, 12, 21) * 86400 + kNoonSeconds;
  config.uartType = options.uartType;
  config.fossil = options.fossil;
  config.uartPresent[0] = options.com1Present;
  pc::BootMachine(config);
  pc::InstallSerial();
  pc::LoadProgram({"C:\\DOOR.EXE"}, {});
  pc::InitConsoleRuntime();
  InitCommLibrary();
  ResetParser();
  ResetDoorSession();
  CloseAllPorts();
  heapLimitBytes = UINT32_MAX;
  heapAtBoot = heapBytesInUse;
  DoorSession.localMode = false;
  DoorSession.dropFileLoaded = true;
  DoorSession.configLoaded = true;
  DoorSession.timeLimitActive = false;
  SetLinkFields(1, 0);
  peer = nullptr;
  if (options.com1Present) {
    peer =
        static_cast<pc::ScriptedPeer*>(pc::BindSerialLine(0, std::make_unique<pc::ScriptedPeer>()));
    SetCarrier(true);
  }
}

void LinkMachineTest::TearDown() {
  ShutDownRemoteLink();
  CloseAllPorts();
  heapLimitBytes = UINT32_MAX;
  EXPECT_EQ(heapBytesInUse, heapAtBoot) << "port or modem memory left behind";
}

void LinkMachineTest::SetLinkFields(uint8_t portNumber, uint8_t driver, uint8_t irq,
                                    uint16_t base) {
  DoorSession.dropRecord[kDropPort] = portNumber;
  DoorSession.dropRecord[kDropDriver] = driver;
  DoorSession.configRecord[kConfigIrq] = irq;
  DoorSession.configRecord[kConfigBase] = uint8_t(base & 0xFF);
  DoorSession.configRecord[kConfigBase + 1] = uint8_t(base >> 8);
}

void LinkMachineTest::SetCarrier(bool on) {
  pc::ModemInputs inputs;
  inputs.cts = true;
  inputs.dsr = true;
  inputs.dcd = on;
  peer->SetInputs(inputs);
}

bool LinkMachineTest::RunUntil(const std::function<bool()>& done, int64_t limitNs) {
  int64_t until = pc::MachineNowNs() + limitNs;
  while (!done()) {
    if (pc::MachineNowNs() >= until) return false;
    pc::MachineIdle();
  }
  return true;
}

std::string LinkMachineTest::ScreenRow(int row) {
  std::string text(kScreenColumns, ' ');
  for (int column = 0; column < kScreenColumns; ++column) {
    text[size_t(column)] = char(*pc::MemoryAt(pc::Linear(
        pc::kColourTextSegment, uint16_t(((row - 1) * kScreenColumns + column) * kBytesPerCell))));
  }
  return text;
}

std::string LinkMachineTest::ScreenText() {
  std::string text;
  for (int row = 1; row <= kScreenRows; ++row) text += ScreenRow(row) + "\n";
  return text;
}

int ExitLevelOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const pc::HaltUnwind&) {
    return pc::exitCode;
  }
  return -1;
}

}  // namespace remotetest
