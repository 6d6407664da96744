// A driver's interrupt handler served through the PIC, as a door runs it.
#include "pc/core/idle.h"
#include "pc/core/interrupts.h"
#include "uart_fixture.h"

namespace pc {
namespace {

using UartInterrupts = UartFixture;

TEST_F(UartInterrupts, HandlerDrainsReceivedBytesAndAnswersThroughThr) {
  std::string taken;
  SetVector(0x0C, AllocateNativeStub([&](Regs&) {
              // Serve every cause, then acknowledge the PIC.
              for (uint8_t iir; !((iir = In(kUartInterruptId)) & kIirNonePending);) {
                if ((iir & 0x0E) == kIirReceivedData || (iir & 0x0E) == kIirCharTimeout) {
                  while (In(kUartLineStatus) & kLsrDataReady) {
                    uint8_t b = In(kUartData);
                    taken.push_back(char(b));
                    Out(kUartData, uint8_t(b ^ 0x20));  // echo with the case flipped
                  }
                }
              }
              OutPort(kPicMasterCommand, 0x20);
            }));
  Out(kUartInterruptId, 0x81);  // FIFO, trigger 8
  Out(kUartModemControl, kMcrDtr | kMcrRts | kMcrOut2);
  Out(kUartInterruptEnable, kIerReceivedData);
  OutPort(kPicMasterData, uint8_t(InPort(kPicMasterData) & ~kIrq4Bit));
  EnableInterrupts();
  peer->Send("hello");
  for (int i = 0; i < 100 && peer->received().size() < 5; ++i) MachineIdle();
  EXPECT_EQ(taken, "hello");
  EXPECT_EQ(peer->received(), "HELLO");
}

}  // namespace
}  // namespace pc
