#include "tests/support/serial/scripted_network.h"

namespace pc {

void ScriptedNetwork::Deliver(std::string_view bytes) {
  toDeliver_.append(bytes);
  Pump();
}

void ScriptedNetwork::Pump() {
  if (!modem_ || toDeliver_.empty() || !connected_) return;
  size_t taken =
      modem_->Receive(reinterpret_cast<const uint8_t*>(toDeliver_.data()), toDeliver_.size());
  toDeliver_.erase(0, taken);
}

void ScriptedNetwork::Call() {
  calling_ = true;
  if (modem_) modem_->IncomingCall();
}

void ScriptedNetwork::AcceptDial() {
  connected_ = true;
  if (modem_) modem_->CallConnected();
  Pump();
}

void ScriptedNetwork::FailDial(CallFailure failure) {
  if (modem_) modem_->CallFailed(failure);
}

void ScriptedNetwork::RemoteHangUp() {
  connected_ = false;
  calling_ = false;
  if (modem_) modem_->CallEnded();
}

void ScriptedNetwork::SetRefusing(bool refusing) {
  refusing_ = refusing;
  if (!refusing_ && modem_) modem_->NetworkReady();
}

std::string ScriptedNetwork::TakeSent() {
  std::string s;
  s.swap(sent_);
  return s;
}

size_t ScriptedNetwork::Send(const uint8_t* data, size_t size) {
  if (refusing_ || !connected_) return 0;
  sent_.append(reinterpret_cast<const char*>(data), size);
  return size;
}

void ScriptedNetwork::HangUp() {
  connected_ = false;
  calling_ = false;
  ++hangUps_;
}

void ScriptedNetwork::Answer() {
  if (!calling_) return;
  calling_ = false;
  connected_ = true;
  if (modem_) modem_->CallConnected();
  Pump();
}

bool ScriptedNetwork::Dial(std::string_view number) {
  dialled_ = std::string(number);
  return canDial;
}

}  // namespace pc
