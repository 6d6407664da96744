// A caller's burst through the machine's modem while the host wakes the
// machine late at every wait, as a loaded host does: the characters that
// fell due meanwhile are taken one at a time, each with its interrupt, so
// with RTS/CTS flow on no UART type overruns and nothing is lost.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "comm/uart_driver.h"
#include "pc/core/idle.h"
#include "pc/core/interrupts.h"
#include "pc/serial/modem.h"
#include "tests/support/serial/scripted_network.h"
#include "uart_fixture.h"

namespace {

// Every host wait ends this much later than asked: 77 characters at
// 38400 bps fall due at once.
constexpr int64_t kLatenessNs = 20'000'000;

// The host side of the idle point, late on every return.
struct LateHost : pc::HostBridge {
  int waits = 0;
  void WaitForEvents(int64_t) override {
    ++waits;
    pc::AdvanceClockNs(kLatenessNs);
  }
};

struct Reports {
  int overruns = 0;
  int dataLost = 0;
};
Reports reports;
void CountReport(uint32_t, uint16_t& code) {
  if (code % kReportedClass == kCommOverrun) ++reports.overruns;
  if (code % kReportedClass == kCommDataLost) ++reports.dataLost;
}

// The program's time-slice release, as the door's key wait gives it.
void ReleaseTimeSlice() {
  pc::Regs regs;
  regs.ax = 0x1000;
  pc::CallInterrupt(0x15, regs);
  regs = {};
  regs.ax = 0x1680;
  pc::CallInterrupt(0x2F, regs);
}

class LateHostTest : public commtest::UartMachineTest {};

TEST_F(LateHostTest, BurstWithFlowControlLosesNothingOnAnyUart) {
  struct Case {
    const char* name;
    pc::UartType type;
    uint8_t fifoTrigger;  // 0: no FIFO
  };
  const Case cases[] = {
      {"8250B", pc::UartType::k8250B, 0},
      {"16450", pc::UartType::k16450, 0},
      {"16550", pc::UartType::k16550, 0},
      {"16550A, trigger 14", pc::UartType::k16550A, 14},
      {"16550A, trigger 8", pc::UartType::k16550A, 8},
  };
  // More than the door's receive ring, so that RTS holds the caller back
  // while the program does not read.
  std::string burst;
  for (int i = 0; i < 12000; ++i) burst.push_back(char('!' + i % 90));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CloseAllPorts();
    Boot(c.type);
    auto owned = std::make_unique<pc::ScriptedNetwork>(true);
    pc::ScriptedNetwork* network = owned.get();
    pc::BindNetworkLine(0, std::move(owned));
    LateHost host;
    pc::SetHostBridge(&host);
    // As the door's link opens it: 5000-byte rings, RTS/CTS at 4000 and 500.
    ComPort* port = OpenCom1(5000, 5000);
    ASSERT_NE(port, nullptr);
    if (c.fifoTrigger) SetFifo(port->baseAddress, true, c.fifoTrigger);
    EnableHardwareFlow(*port, 4000, 500, 0x0A);
    reports = {};
    port->errorProc = CountReport;

    network->Deliver(burst);
    std::string got;
    bool heldBack = false;
    // Reads for 100 ms of every 1600, as a program busy in between: the 1.5 s
    // between bring 5760 characters, past the stop mark.
    const int64_t startNs = pc::MachineNowNs();
    const int64_t limitNs = startNs + 60 * pc::kNsPerSecond;
    while (got.size() < burst.size() && pc::MachineNowNs() < limitNs) {
      heldBack |= port->rxBlocked;
      if ((pc::MachineNowNs() - startNs) % 1'600'000'000 >= 1'500'000'000) {
        while (PortDriver.ReceiveReady(*port)) {
          uint8_t byte = 0;
          PortDriver.ReceiveChar(*port, byte);
          got.push_back(char(byte));
        }
      }
      ReleaseTimeSlice();
    }
    pc::SetHostBridge(nullptr);
    EXPECT_GT(host.waits, 0);
    EXPECT_TRUE(heldBack) << "RTS never held the caller back";
    EXPECT_EQ(reports.overruns, 0);
    EXPECT_EQ(reports.dataLost, 0);
    EXPECT_EQ(got.size(), burst.size());
    EXPECT_TRUE(got == burst) << "bytes out of order or not the caller's";
  }
}

}  // namespace
