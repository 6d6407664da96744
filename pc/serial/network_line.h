// The two sides of a modem's telephone side: a network line (a TCP
// connection, a pipe, a scripted caller in a test) and the modem it is
// wired to. Bytes cross with back-pressure both ways.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pc {

enum class CallFailure { kNoCarrier, kBusy, kNoAnswer, kNoDialTone };

class NetworkPeer;

// The network, as the modem sees it.
class NetworkLine {
 public:
  virtual ~NetworkLine() = default;
  virtual void Attach(NetworkPeer* modem) { modem_ = modem; }
  // A call is up (a caller connected, or a dialled call answered).
  virtual bool Connected() const = 0;
  // Sends bytes to the remote; returns how many it took. When it took
  // fewer, it calls NetworkPeer::NetworkReady once it can take more.
  virtual size_t Send(const uint8_t* data, size_t size) = 0;
  // The modem goes on hook: the call ends (and a waiting call is refused).
  virtual void HangUp() = 0;
  // Takes the waiting incoming call; the line then reports CallConnected.
  virtual void Answer() {}
  // Places a call. False: this line cannot dial at all. Otherwise the line
  // reports CallConnected or CallFailed later.
  virtual bool Dial(std::string_view number) { return false; }
  // The modem can take received bytes again (see NetworkPeer::Receive).
  virtual void PeerReady() {}
  // Bytes Send took that have not yet left for the remote (not yet written
  // to the host's socket or pipe).
  virtual size_t HeldBytes() const { return 0; }

 protected:
  NetworkPeer* modem_ = nullptr;
};

// The modem, as the network sees it.
class NetworkPeer {
 public:
  virtual ~NetworkPeer() = default;
  // Someone calls: the modem rings (or answers after S0 rings).
  virtual void IncomingCall() = 0;
  virtual void CallConnected() = 0;
  virtual void CallFailed(CallFailure failure) = 0;
  // The remote hung up, or the connection broke.
  virtual void CallEnded() = 0;
  // Bytes from the remote. Returns how many the modem took; it calls
  // NetworkLine::PeerReady when it has room again.
  virtual size_t Receive(const uint8_t* data, size_t size) = 0;
  // The line can take bytes again after a short Send.
  virtual void NetworkReady() = 0;
};

}  // namespace pc
