#include <gtest/gtest.h>

#include <vector>

#include "base/text_helpers.h"
#include "comm/null_driver.h"
#include "comm/port.h"
#include "machine_fixture.h"

namespace {

class PortLayerTest : public commtest::ManualMachineTest {
 protected:
  void SetUp() override {
    commtest::ManualMachineTest::SetUp();
    InitPortLayer();
  }
};

TEST_F(PortLayerTest, NullDriverOnlySetsNoDriverStatus) {
  ComPort port;
  ComPort* reference = &port;
  CommStatus = 0;
  PortDriver.OpenPort(reference, 0, 100, 100);
  EXPECT_EQ(CommStatus, kCommNoDriver);
  EXPECT_EQ(reference, &port);
  CommStatus = 0;
  PortDriver.OpenPortFull(reference, 0, 2400, 0, 8, 1, 100, 100, DefaultPortFlags);
  EXPECT_EQ(CommStatus, kCommNoDriver);
  EXPECT_EQ(reference, &port);

  CommStatus = 0;
  EXPECT_FALSE(PortDriver.ReceiveReady(port));
  EXPECT_EQ(CommStatus, kCommNoDriver);
  CommStatus = 0;
  EXPECT_FALSE(PortDriver.TransmitReady(port));
  EXPECT_EQ(CommStatus, kCommNoDriver);
  CommStatus = 0;
  EXPECT_EQ(PortDriver.ReadModemStatus(port), 0);
  EXPECT_EQ(CommStatus, kCommNoDriver);
  CommStatus = 0;
  EXPECT_EQ(PortDriver.SoftwareFlowState(port), 0);
  EXPECT_EQ(CommStatus, kCommNoDriver);
  CommStatus = 0;
  uint8_t byte = 0x41;
  PortDriver.ReceiveChar(port, byte);
  EXPECT_EQ(CommStatus, kCommNoDriver);
  CommStatus = 0;
  PortDriver.SetPortAddress(1, 0x2F8, 3, 0);
  EXPECT_EQ(CommStatus, kCommNoDriver);
  // The report slot is kept from before: it is never empty.
  ASSERT_NE(PortDriver.ReportError, nullptr);
  PortDriver.ReportError(port, 12922);
  EXPECT_EQ(CommStatus, 12922);
}

std::vector<std::pair<uint32_t, uint16_t>> heard;
void RecordError(uint32_t errorData, uint16_t& code) {
  heard.emplace_back(errorData, code);
  code = 1;  // must not reach CommStatus
}

TEST_F(PortLayerTest, ErrorReportCallsTheHandlerAndMayStripTheClass) {
  ComPort port;
  port.errorProc = IgnorePortError;
  ReportError(port, 12923);
  EXPECT_EQ(CommStatus, 12923);

  heard.clear();
  port.errorProc = RecordError;
  port.errorData = 0xCAFE;
  ReportError(port, 18904);
  EXPECT_EQ(CommStatus, 18904);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0], std::make_pair(uint32_t(0xCAFE), uint16_t(18904)));

  port.stripClass = true;
  ReportError(port, 12921);
  EXPECT_EQ(CommStatus, 2921);
}

TEST_F(PortLayerTest, FlagOperationsNeverTouchTheSlaveInterruptBit) {
  ComPort port;
  port.flags = DefaultPortFlags;
  SetPortFlags(port, 0xFFFF);
  EXPECT_EQ(port.flags, 0xFFFF & ~SlaveInterrupt);
  ClearPortFlags(port, 0xFFFF);
  EXPECT_EQ(port.flags, 0);
  port.flags = SlaveInterrupt | KeepTerminator;
  ClearPortFlags(port, 0xFFFF);
  EXPECT_EQ(port.flags, SlaveInterrupt);
  EXPECT_TRUE(TestPortFlags(port, SlaveInterrupt));
  EXPECT_FALSE(TestPortFlags(port, SlaveInterrupt | KeepTerminator));
}

std::vector<uint8_t> closedSlots;
void RecordClose(ComPort*& port) {
  closedSlots.push_back(port->registrySlot);
  PortRegistry[port->registrySlot] = nullptr;
  port = nullptr;
}

TEST_F(PortLayerTest, CloseAllPortsClosesWhatIsStillRegisteredInSlotOrder) {
  ComPort ports[4];
  const uint8_t slots[4] = {30, 2, 9, 5};
  for (int i = 0; i < 4; ++i) {
    ports[i].registrySlot = slots[i];
    ports[i].closeProc = RecordClose;
    PortRegistry[slots[i]] = &ports[i];
  }
  // The program closed the one in slot 9 itself.
  ComPort* early = &ports[2];
  early->closeProc(early);
  closedSlots.clear();
  CloseAllPorts();
  EXPECT_EQ(closedSlots, (std::vector<uint8_t>{2, 5, 30}));
  for (ComPort* slot : PortRegistry) EXPECT_EQ(slot, nullptr);
}

uint8_t fakeModemStatus = 0;
uint8_t FakeReadModemStatus(ComPort&) { return fakeModemStatus; }

TEST_F(PortLayerTest, TakeModemStatusReturnsTheValueBeforeMasking) {
  PortDriver.ReadModemStatus = FakeReadModemStatus;
  ComPort port;
  fakeModemStatus = pc::kMsrDcd | pc::kMsrCts | pc::kMsrDeltaDcd;
  EXPECT_EQ(TakeModemStatus(port, uint8_t(~pc::kMsrDeltaDcd)),
            pc::kMsrDcd | pc::kMsrCts | pc::kMsrDeltaDcd);
  EXPECT_EQ(port.modemStatus, pc::kMsrDcd | pc::kMsrCts);
  EXPECT_TRUE(CarrierDetect(port));
  fakeModemStatus = pc::kMsrCts;
  EXPECT_FALSE(CarrierDetect(port));
  EXPECT_TRUE(pc::InterruptsEnabled());
}

TEST(CommHelpers, HexUpperAndRange) {
  EXPECT_EQ(HexWord(0x0000), "0000");
  EXPECT_EQ(HexWord(0xBEEF), "BEEF");
  EXPECT_EQ(HexWord(0x0A1F), "0A1F");
  EXPECT_EQ(UpperText(PString("Connect 9600/arq \x82z{")), "CONNECT 9600/ARQ \x82Z{");
  EXPECT_TRUE(InRange(10, 10, 20));
  EXPECT_TRUE(InRange(20, 10, 20));
  EXPECT_FALSE(InRange(9, 10, 20));
  EXPECT_FALSE(InRange(0xFFFF, 10, 20));
}

}  // namespace
