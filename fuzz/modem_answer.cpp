// Feeds arbitrary bytes to the modem command layer as the modem's answer to
// a command: echo skipping, verbose and numeric answers, CONNECT speeds.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "comm/modem.h"
#include "comm/port.h"
#include "comm/port_waits.h"
#include "pc/bios/bios.h"
#include "pc/core/machine.h"

namespace {

// A port whose receive side is the fuzz input; what is sent is dropped.
const uint8_t* input = nullptr;
size_t inputSize = 0;
size_t inputAt = 0;

bool Ready(ComPort&) { return inputAt < inputSize; }
bool Room(ComPort&) { return true; }
void Receive(ComPort&, uint8_t& byte) {
  CommStatus = kCommOk;
  if (inputAt < inputSize) {
    byte = input[inputAt++];
  } else {
    byte = 0xFF;
    CommStatus = kCommNothingReceived;
  }
}
void Peek(ComPort&, uint8_t& byte, uint16_t position) {
  CommStatus = kCommOk;
  if (position >= 1 && inputAt + position - 1 < inputSize) {
    byte = input[inputAt + position - 1];
  } else {
    byte = 0xFF;
    CommStatus = kCommNothingReceived;
  }
}
void Transmit(ComPort&, uint8_t) { CommStatus = kCommOk; }
void Status(ComPort&, uint16_t& rxFree, uint16_t& txFree, uint16_t& rxUsed, uint16_t& txUsed) {
  size_t waiting = inputSize - inputAt;
  rxUsed = uint16_t(waiting > 0xFFFF ? 0xFFFF : waiting);
  rxFree = 0;
  txFree = 0xFFFF;
  txUsed = 0;
}
void Flush(ComPort&, bool receive, bool) {
  if (receive) inputAt = inputSize;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool machineReady = false;
  if (!machineReady) {
    pc::MachineConfig config;
    config.clock.mode = pc::ClockMode::kManual;
    config.clock.startLocalSeconds = 0;
    pc::ResetMachine(config);
    pc::InstallBios();  // the tick the answer waits count on
    InitPortLayer();
    machineReady = true;
  }
  PortDriver.ReceiveReady = Ready;
  PortDriver.TransmitReady = Room;
  PortDriver.ReceiveChar = Receive;
  PortDriver.PeekChar = Peek;
  PortDriver.TransmitChar = Transmit;
  PortDriver.BufferStatus = Status;
  PortDriver.FlushBuffers = Flush;
  PortDriver.ReportError = ReportError;

  input = data;
  inputSize = size;
  inputAt = 0;
  ComPort port;
  port.flags =
      data != nullptr && size > 0 ? uint16_t(data[0] | DefaultPortFlags) : DefaultPortFlags;
  port.canPeek = true;
  port.errorProc = IgnorePortError;
  port.abortCheck = NeverAbort;
  HayesModem modem;
  modem.port = &port;
  modem.commandTable = kHayesCommands;
  modem.responseTable = kHayesResponses;
  modem.numericCodeTable = kHayesCodes;
  modem.shortWaitTicks = 0;
  modem.ecMarker = "ARQ";
  interCharDelayMs = 0;
  // Read answers until the input is used up.
  for (int answers = 0; answers < 64 && inputAt < inputSize; ++answers) {
    ClassifyModemResponse(modem, 1);
  }
  PString line(std::string_view(reinterpret_cast<const char*>(data), size));
  MatchResponseText(modem, line);
  ParseConnectSpeed(modem, line);
  TrimBlanks(line);
  return 0;
}
