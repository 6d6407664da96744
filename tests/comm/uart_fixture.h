// A machine with BIOS and DOS, the UART models at the COM addresses, a
// scripted peer on COM1, and the UART driver installed.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "base/heap.h"
#include "comm/port.h"
#include "comm/uart_driver.h"
#include "machine_fixture.h"
#include "pc/boot.h"
#include "pc/core/interrupts.h"
#include "pc/core/machine.h"
#include "pc/serial/serial.h"
#include "tests/support/serial/scripted_peer.h"

namespace commtest {

// Runs the machine until the condition holds or the time limit passes.
inline bool RunUntil(const std::function<bool()>& done, int64_t limitNs = 5 * pc::kNsPerSecond) {
  int64_t until = pc::MachineNowNs() + limitNs;
  while (!done()) {
    if (pc::MachineNowNs() >= until) return false;
    pc::MachineIdle();
  }
  return true;
}

inline uint8_t Reg(uint16_t base, uint16_t offset) { return pc::InPort(uint16_t(base + offset)); }

class UartMachineTest : public ::testing::Test {
 protected:
  void SetUp() override { Boot(pc::UartType::k16550A); }
  void TearDown() override {
    CloseAllPorts();
    EXPECT_EQ(heapBytesInUse, 0u) << "port memory left behind";
    heapLimitBytes = UINT32_MAX;
  }

  void Boot(pc::UartType type, pc::MachineConfig config = {}) {
    config.uartType = type;
    config.clock.mode = pc::ClockMode::kManual;
    config.clock.startLocalSeconds = kSomeMidnight + 12 * 3600;
    pc::BootMachine(config);
    pc::InstallSerial();
    InitPortLayer();
    InitUartDriver();
    peer =
        static_cast<pc::ScriptedPeer*>(pc::BindSerialLine(0, std::make_unique<pc::ScriptedPeer>()));
  }

  // Opens COM1 with the given ring sizes; the test fails if it does not open.
  ComPort* OpenCom1(uint16_t rxSize = 1000, uint16_t txSize = 1000) {
    ComPort* port = nullptr;
    PortDriver.OpenPort(port, 0, rxSize, txSize);
    EXPECT_EQ(CommStatus, 0);
    EXPECT_NE(port, nullptr);
    return port;
  }

  std::string ReceiveAll(ComPort& port) {
    std::string text;
    while (PortDriver.ReceiveReady(port)) {
      uint8_t byte;
      PortDriver.ReceiveChar(port, byte);
      text.push_back(char(byte));
    }
    return text;
  }

  pc::ScriptedPeer* peer = nullptr;
};

}  // namespace commtest
