// A machine with the UART models at the COM addresses (or the resident
// FOSSIL), the serial library started as the program's entry starts it, and
// the kit's session in remote mode with a drop file and configuration
// filled in place.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "pc/core/machine.h"
#include "tests/support/serial/scripted_peer.h"

namespace remotetest {

struct LinkMachineOptions {
  pc::UartType uartType = pc::UartType::k16550A;
  bool fossil = false;
  bool com1Present = true;
};

// The UART registers a BBS leaves behind, read without disturbing them.
struct UartRegisters {
  uint8_t interruptEnable, lineControl, modemControl, divisorLow, divisorHigh;
  bool fifoOn;
  bool operator==(const UartRegisters&) const = default;
};
UartRegisters ReadUartRegisters(uint16_t base);
std::string Describe(const UartRegisters& r);

class LinkMachineTest : public ::testing::Test {
 protected:
  void SetUp() override { Boot({}); }
  void TearDown() override;

  void Boot(const LinkMachineOptions& options);
  // The drop file's port number and driver byte, the configuration's
  // interrupt line and base address.
  void SetLinkFields(uint8_t portNumber, uint8_t driver, uint8_t irq = 0, uint16_t base = 0);
  void SetCarrier(bool on);
  // Runs the machine until done() or the machine time limit.
  bool RunUntil(const std::function<bool()>& done, int64_t limitNs = 5 * pc::kNsPerSecond);
  // The text of a screen row (1-based) from video memory.
  std::string ScreenRow(int row);
  std::string ScreenText();

  pc::ScriptedPeer* peer = nullptr;
  uint32_t heapAtBoot = 0;
};

// Runs fn until it ends the program; its error level, or -1 when it returns.
int ExitLevelOf(const std::function<void()>& fn);

}  // namespace remotetest
