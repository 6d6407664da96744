// The library's start-up and its steps in the program's exit chain.
#include <gtest/gtest.h>

#include "base/heap.h"
#include "base/timers.h"
#include "comm/comm_init.h"
#include "pc/dos/dos.h"
#include "pc/runtime/exit.h"
#include "pc/runtime/program.h"
#include "uart_fixture.h"

namespace {

constexpr uint8_t kCom1Vector = 0x0C;

ComPort* programPort = nullptr;
bool portOpenInLaterStep = false;
pc::ExitProcedure beforeLaterStep = nullptr;

// A step chained in after the library, as the door kit's exit handler is.
void LaterStep() {
  pc::exitProc = beforeLaterStep;
  portOpenInLaterStep = PortRegistry[1] != nullptr;
}

void DoorThatLeavesItsPortOpen() {
  InitCommLibrary();
  PortDriver.OpenPort(programPort, 0, 1000, 1000);
  if (CommStatus != 0) pc::Halt(1);
  beforeLaterStep = pc::exitProc;
  pc::exitProc = LaterStep;
  pc::Halt(7);
}

class CommStartupTest : public commtest::UartMachineTest {};

TEST_F(CommStartupTest, TheUartDriverIsInForceAndTimersAreCalibrated) {
  loopsPerMs = 0;
  InitCommLibrary();
  EXPECT_GT(loopsPerMs, 0);
  ComPort* port = nullptr;
  PortDriver.OpenPort(port, 0, 100, 100);
  EXPECT_EQ(CommStatus, 0);
  EXPECT_EQ(port->baseAddress, 0x3F8);
  PortDriver.ClosePort(port);
}

TEST_F(CommStartupTest, PortsLeftOpenAreClosedAtTheEndOfTheProgram) {
  pc::LoadProgram({"C:\\DOOR.EXE"}, {});
  pc::FarPtr biosVector = pc::GetVector(kCom1Vector);
  portOpenInLaterStep = false;
  EXPECT_EQ(pc::RunProgram(DoorThatLeavesItsPortOpen), 7);
  EXPECT_TRUE(portOpenInLaterStep) << "steps chained later run first";
  EXPECT_EQ(PortRegistry[1], nullptr);
  EXPECT_EQ(heapBytesInUse, 0u);
  EXPECT_EQ(pc::GetVector(kCom1Vector), biosVector);
  EXPECT_EQ(pc::InPort(0x3F8 + 1), 0) << "UART interrupts off";
}

}  // namespace
