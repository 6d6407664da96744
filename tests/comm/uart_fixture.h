// A machine with the UART models at the COM addresses, a scripted peer on
// COM1, the interrupt vector services of DOS, and the UART driver installed.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "comm/heap.h"
#include "comm/port.h"
#include "comm/uart_driver.h"
#include "machine_fixture.h"
#include "pc/core/interrupts.h"
#include "pc/core/machine.h"
#include "pc/serial/scripted_peer.h"
#include "pc/serial/serial.h"

namespace commtest {

constexpr uint8_t kDosSetVector = 0x25;
constexpr uint8_t kDosGetVector = 0x35;
constexpr uint8_t kDosAllocate = 0x48;

// Functions 25h, 35h and 48h of int 21h, as DOS provides them.
inline void InstallVectorServices() {
  pc::SetVector(0x21, pc::AllocateNativeStub([next = uint16_t(0x8000)](pc::Regs& regs) mutable {
                  if (regs.ah() == kDosAllocate) {
                    regs.ax = next;
                    next = uint16_t(next + regs.bx);
                    regs.set_carry(false);
                  } else if (regs.ah() == kDosGetVector) {
                    pc::FarPtr v = pc::GetVector(regs.al());
                    regs.es = v.segment;
                    regs.bx = v.offset;
                  } else if (regs.ah() == kDosSetVector) {
                    pc::SetVector(regs.al(), pc::FarPtr{regs.ds, regs.dx});
                  }
                }));
}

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
    ResetManualMachine(kSomeMidnight + 12 * 3600, config);
    pc::InstallSerial();
    InstallVectorServices();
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
