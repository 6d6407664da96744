// A machine on a manual clock with COM1 wired to a scripted peer.
#pragma once
#include <gtest/gtest.h>

#include "pc/core/clock.h"
#include "pc/core/io_bus.h"
#include "pc/core/machine.h"
#include "pc/core/scheduler.h"
#include "pc/serial/serial.h"
#include "pc/serial/uart_registers.h"
#include "tests/support/serial/scripted_peer.h"

namespace pc {

class UartFixture : public ::testing::Test {
 protected:
  static constexpr uint16_t kCom1 = 0x3F8;
  static constexpr uint8_t kIrq4Bit = 1 << 4;

  void Build(UartType type = UartType::k16550A, bool paced = true) {
    MachineConfig config;
    config.clock.mode = ClockMode::kManual;
    config.uartType = type;
    config.uartPacing = paced;
    ResetMachine(config);
    InstallSerial();
    peer = static_cast<ScriptedPeer*>(BindSerialLine(0, std::make_unique<ScriptedPeer>()));
  }
  void SetUp() override { Build(); }

  uint8_t In(uint16_t offset) { return InPort(uint16_t(kCom1 + offset)); }
  void Out(uint16_t offset, uint8_t value) { OutPort(uint16_t(kCom1 + offset), value); }
  void SetDivisor(uint16_t divisor, uint8_t lineControl = 0x03) {
    Out(kUartLineControl, kLcrDlab);
    Out(kUartData, uint8_t(divisor & 0xFF));
    Out(kUartInterruptEnable, uint8_t(divisor >> 8));
    Out(kUartLineControl, lineControl);
  }
  // Moves the manual clock on and runs what fell due.
  void Step(int64_t ns) {
    AdvanceClockNs(ns);
    RunDueEvents();
  }
  bool Irq4Line() const { return TheMachine().pic.master.lines & kIrq4Bit; }
  bool Irq4Requested() const { return TheMachine().pic.master.irr & kIrq4Bit; }
  int64_t CharTime() const { return ComUart(0) ? UartCharTimeNs(divisor_, 0x03) : 0; }

  ScriptedPeer* peer = nullptr;
  uint16_t divisor_ = 3;
};

}  // namespace pc
