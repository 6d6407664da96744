// A network line for the tests: records what the modem sends, hands
// it bytes as fast as it takes them, and lets the test play the remote
// (call in, answer a dialled call, hang up, refuse bytes).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/serial/network_line.h"

namespace pc {

class ScriptedNetwork : public NetworkLine {
 public:
  explicit ScriptedNetwork(bool connected = false) : connected_(connected) {}

  // The remote's side.
  void Deliver(std::string_view bytes);  // queued until the modem takes them
  void Call();                           // an incoming call
  void AcceptDial();                     // the dialled number answers
  void FailDial(CallFailure failure);
  void RemoteHangUp();
  void SetRefusing(bool refusing);  // Send takes nothing while refusing
  // Bytes the line says it still holds on their way, as a host line does.
  void SetHeld(size_t bytes) { held_ = bytes; }

  const std::string& sent() const { return sent_; }
  std::string TakeSent();
  const std::string& dialled() const { return dialled_; }
  int hangUps() const { return hangUps_; }
  bool canDial = true;

  bool Connected() const override { return connected_; }
  size_t Send(const uint8_t* data, size_t size) override;
  void HangUp() override;
  void Answer() override;
  bool Dial(std::string_view number) override;
  void PeerReady() override { Pump(); }
  size_t HeldBytes() const override { return held_; }

 private:
  void Pump();

  bool connected_;
  bool calling_ = false;
  bool refusing_ = false;
  std::string toDeliver_;
  std::string sent_;
  std::string dialled_;
  int hangUps_ = 0;
  size_t held_ = 0;
};

}  // namespace pc
