#include "doorkit/remote_link.h"

#include "comm/port.h"
#include "doorkit/fatal_error.h"
#include "doorkit/session.h"
#include "pc/runtime/exit.h"

namespace {
constexpr uint16_t kDropPortNumber = 1306;  // drop file: COM port number, 1 to 8
constexpr uint8_t kNoCarrierLevel = 99;
constexpr uint16_t kLowByteMask = 0xFF;
}  // namespace

void OpenRemoteLink() {
  // The port is opened through whichever driver the table holds; the choice
  // between the UART and the FOSSIL driver from the drop file is not made
  // here yet, so with the table's null driver the open fails and ends the
  // door as every open failure does.
  DoorSession.port = nullptr;
  uint8_t index = static_cast<uint8_t>(DoorSession.dropRecord[kDropPortNumber] - 1);
  PortDriver.OpenPort(DoorSession.port, index, DoorSession.receiveBufferSize,
                      DoorSession.transmitBufferSize);
  if (CommStatus != kCommOk || DoorSession.port == nullptr) {
    FatalError(PString("Failed to open port..."), static_cast<uint8_t>(CommStatus & kLowByteMask));
  }
  if (DoorSession.carrierCheck && !CarrierDetect(*DoorSession.port)) {
    FatalError(PString("No carrier..."), kNoCarrierLevel);
  }
}

void EndSession() {
  // In local mode there is no line to hang up.
  pc::Halt(0);
}
