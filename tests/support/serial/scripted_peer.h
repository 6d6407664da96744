// A far end for the tests: it records what the port sends (with the
// machine time each byte arrived), sends queued bytes as fast as the port
// takes them, drives the modem-status inputs and can refuse bytes to apply
// back-pressure.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/serial/serial_line.h"

namespace pc {

class ScriptedPeer : public SerialLine {
 public:
  // Queues bytes (with the given errors on each) to send to the port.
  void Send(std::string_view bytes, uint8_t errors = kReceiveOk);
  void SendBreak() { Queue({0, kReceiveBreak}); }
  void SetInputs(ModemInputs inputs);
  ModemInputs inputs() const { return inputs_; }
  // While refusing, bytes the port finishes sending are kept by the port.
  void SetRefusing(bool refusing);
  // Bytes the peer says it still holds on their way, as a host line does.
  void SetHeld(size_t bytes) { held_ = bytes; }

  // What the port sent, in order, and when each byte arrived.
  const std::string& received() const { return received_; }
  const std::vector<int64_t>& receivedAtNs() const { return receivedAtNs_; }
  std::string TakeReceived();
  size_t pendingToSend() const { return toSend_.size(); }
  ModemOutputs outputs() const { return outputs_; }
  // Called with every byte the port sends (after it is recorded).
  std::function<void(uint8_t)> onByte;

  void Attach(SerialPortEnd* port) override;
  bool TakeByte(uint8_t byte) override;
  void PortReady() override { Pump(); }
  void OutputsChanged(ModemOutputs outputs) override { outputs_ = outputs; }
  size_t HeldBytes() const override { return held_; }

 private:
  struct Pending {
    uint8_t byte;
    uint8_t errors;
  };
  void Queue(Pending p);
  void Pump();

  std::deque<Pending> toSend_;
  std::string received_;
  std::vector<int64_t> receivedAtNs_;
  ModemInputs inputs_;
  ModemOutputs outputs_;
  bool refusing_ = false;
  size_t held_ = 0;
};

}  // namespace pc
