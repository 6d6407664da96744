// Feeds arbitrary bytes to the modem as its port would send them, with
// network events mixed in: the command collector, the line parser and the
// modem's state machine must take anything without crashing or growing
// without bound.
#include "pc/serial/modem_commands.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "pc/core/clock.h"
#include "pc/core/machine.h"
#include "pc/core/scheduler.h"
#include "pc/serial/modem.h"
#include "tests/support/serial/scripted_network.h"

namespace {

// A port that takes every byte at once.
class SinkPort : public pc::SerialPortEnd {
 public:
  bool CanReceive() const override { return true; }
  bool ReceiveByte(uint8_t, uint8_t) override {
    ++received;
    return true;
  }
  void SetModemInputs(pc::ModemInputs) override {}
  void LineReady() override {}
  pc::ModemOutputs Outputs() const override { return outputs; }
  uint32_t BitsPerSecond() const override { return 38400; }
  pc::ModemOutputs outputs{true, true, false};
  size_t received = 0;
};

// An escape byte followed by an operation byte plays the remote or the
// clock instead of being typed.
constexpr uint8_t kEventEscape = 0xFE;
constexpr int64_t kDrainNs = 3600 * pc::kNsPerSecond;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<pc::ModemCommand> commands;
  pc::ParseCommandLine(std::string_view(reinterpret_cast<const char*>(data), size), commands);

  static const bool machineBuilt = [] {
    pc::MachineConfig config;
    config.clock.mode = pc::ClockMode::kManual;
    pc::ResetMachine(config);
    return true;
  }();
  (void)machineBuilt;
  auto owned = std::make_unique<pc::ScriptedNetwork>(size > 0 && (data[0] & 1));
  pc::ScriptedNetwork* net = owned.get();
  SinkPort port;
  {
    // The second bit of the first byte builds the modem with its escape.
    pc::Modem modem(std::move(owned), pc::ModemOptions{.escape = size > 0 && (data[0] & 2)});
    modem.Attach(&port);
    for (size_t i = 0; i < size; ++i) {
      if (data[i] != kEventEscape || i + 1 >= size) {
        modem.TakeByte(data[i]);
        continue;
      }
      uint8_t op = data[++i];
      switch (op % 8) {
        case 0:
          net->Call();
          break;
        case 1:
          net->AcceptDial();
          break;
        case 2:
          net->RemoteHangUp();
          break;
        case 3:
          net->Deliver("data");
          break;
        case 4:
          net->FailDial(pc::CallFailure(op / 8 % 4));
          break;
        case 5:
          port.outputs.dtr = !port.outputs.dtr;
          modem.OutputsChanged(port.outputs);
          break;
        case 6:
          net->SetRefusing(op & 0x80);
          break;
        case 7:
          pc::AdvanceClockNs(int64_t(op) * 50'000'000);
          pc::RunDueEvents();
          break;
      }
    }
    modem.Attach(nullptr);
  }
  // Events the modem left behind find it gone and do nothing; run them out.
  pc::AdvanceClockNs(kDrainNs);
  pc::RunDueEvents();
  return 0;
}
