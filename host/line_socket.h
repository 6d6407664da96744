// A network line on a connected stream socket (or any descriptor that
// reads and writes both ways): the far side of a COM port's modem.
// Speaks telnet unless told to pass bytes raw. For a caller whose terminal
// speaks UTF-8 the text is translated on the caller's side of the telnet
// codec: the modem's code page 437 becomes UTF-8 before telnet encodes it,
// and what telnet decodes becomes code page 437 before the modem has it,
// so the protocol's own bytes are never touched. Registers with the poller;
// back-pressure both ways: a modem with no room leaves bytes in the
// socket, a socket that cannot send holds the modem's bytes.
#pragma once
#include <cstdint>
#include <string>

#include "host/caller_charset.h"
#include "host/line_hold.h"
#include "host/telnet_codec.h"
#include "pc/serial/network_line.h"

namespace host {

// Bytes waiting to go out before Send takes no more (what is taken at the
// last may grow by its translation and telnet's doubling on the way).
constexpr size_t kLineSendBufferBytes = 16384;
// Bytes gathered before they are sent without waiting for the next poll.
constexpr size_t kLineSendBatchBytes = 4096;

class SocketLine : public pc::NetworkLine {
 public:
  // Takes the descriptor (closed by the line); connected from the start.
  SocketLine(int fd, bool telnet, CallerCharset charset = CallerCharset::kCp437);
  SocketLine(const SocketLine&) = delete;
  SocketLine& operator=(const SocketLine&) = delete;
  ~SocketLine() override;

  void Attach(pc::NetworkPeer* modem) override;
  bool Connected() const override { return fd_ >= 0 && !remoteClosed_; }
  size_t Send(const uint8_t* data, size_t size) override;
  void HangUp() override { Close(false); }
  void PeerReady() override { Deliver(); }
  // What the modem sent that is not yet written to the socket.
  size_t HeldBytes() const override { return toSend_.size(); }

  // What poll reported for the descriptor.
  void OnReady(short revents);
  int fd() const { return fd_; }
  const TelnetState& telnet() const { return telnetState_; }

 private:
  void ReadSome();
  void Deliver();
  // Writes what is waiting, once its time has come (see hold_); force:
  // now, whatever its time (the line goes away).
  void Flush(bool force = false);
  void Close(bool byRemote);
  void UpdateRegistration();

  int fd_;
  bool telnet_;
  CallerCharset charset_;
  TelnetState telnetState_;
  Utf8Decoder utf8Decoder_;
  bool opened_ = false;
  std::string received_;  // decoded, waiting for room in the modem
  std::string toSend_;    // encoded, waiting for the socket
  bool modemWaiting_ = false;
  bool remoteClosed_ = false;  // end of stream seen; ends once received_ is delivered
  short registered_ = 0;
  LineHold hold_{[this] { Flush(); }};
};

}  // namespace host
