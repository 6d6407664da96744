#include "tests/support/serial/scripted_peer.h"

#include "pc/core/clock.h"

namespace pc {

void ScriptedPeer::Send(std::string_view bytes, uint8_t errors) {
  for (char c : bytes) toSend_.push_back({uint8_t(c), errors});
  Pump();
}

void ScriptedPeer::Queue(Pending p) {
  toSend_.push_back(p);
  Pump();
}

void ScriptedPeer::SetInputs(ModemInputs inputs) {
  inputs_ = inputs;
  if (port_) port_->SetModemInputs(inputs);
}

void ScriptedPeer::SetRefusing(bool refusing) {
  refusing_ = refusing;
  if (!refusing_ && port_) port_->LineReady();
}

std::string ScriptedPeer::TakeReceived() {
  std::string r;
  r.swap(received_);
  receivedAtNs_.clear();
  return r;
}

void ScriptedPeer::Attach(SerialPortEnd* port) {
  port_ = port;
  if (!port_) return;
  outputs_ = port_->Outputs();
  port_->SetModemInputs(inputs_);
  Pump();
}

bool ScriptedPeer::TakeByte(uint8_t byte) {
  if (refusing_) return false;
  received_.push_back(char(byte));
  receivedAtNs_.push_back(MachineNowNs());
  if (onByte) onByte(byte);
  return true;
}

void ScriptedPeer::Pump() {
  while (port_ && !toSend_.empty() && port_->CanReceive()) {
    Pending p = toSend_.front();
    if (!port_->ReceiveByte(p.byte, p.errors)) return;
    toSend_.pop_front();
  }
}

}  // namespace pc
