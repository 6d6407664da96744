// A direct serial line on host descriptors: a host serial device or pty
// (tty:PATH), or standard input and output (stdio). No modem: the port's
// modem-status inputs show a line that is always there (CTS, DSR and DCD
// on), or for a real serial device what its modem lines say. For a caller
// whose terminal speaks UTF-8 the bytes are translated both ways.
#pragma once
#include <termios.h>

#include <cstdint>
#include <memory>
#include <string>

#include "host/caller_charset.h"
#include "host/line_hold.h"
#include "pc/serial/serial_line.h"

namespace host {

constexpr size_t kDirectLineSendBufferBytes = 4096;

class FdSerialLine : public pc::SerialLine {
 public:
  // Opens a serial device or pty in raw mode. nullptr with the reason in
  // error when it cannot be opened.
  static std::unique_ptr<FdSerialLine> OpenTty(const std::string& path, std::string& error,
                                               CallerCharset charset = CallerCharset::kCp437);
  // A serial device or pty already open on fd (inherited from a BBS), in
  // raw mode while the line lives; the descriptor stays the BBS's and is
  // not closed. nullptr with the reason when fd is not a terminal.
  static std::unique_ptr<FdSerialLine> OnTty(int fd, std::string& error,
                                             CallerCharset charset = CallerCharset::kCp437);
  // Standard input and output; standard input in raw mode while the line
  // lives when it is a terminal (the caller's pty behind a front end).
  static std::unique_ptr<FdSerialLine> Stdio(CallerCharset charset = CallerCharset::kCp437);

  FdSerialLine(int readFd, int writeFd, bool owned, bool isTty,
               CallerCharset charset = CallerCharset::kCp437);
  FdSerialLine(const FdSerialLine&) = delete;
  FdSerialLine& operator=(const FdSerialLine&) = delete;
  ~FdSerialLine() override;

  void Attach(pc::SerialPortEnd* port) override;
  bool TakeByte(uint8_t byte) override;
  void PortReady() override { Deliver(); }
  void OutputsChanged(pc::ModemOutputs outputs) override;
  // What the port sent that is not yet written to the descriptor.
  size_t HeldBytes() const override { return toSend_.size(); }

  void OnReadable(short revents);
  void OnWritable(short revents);

 private:
  void Deliver();
  // Writes what is waiting, once its time has come (see hold_); force:
  // now, whatever its time (the line goes away).
  void Flush(bool force = false);
  void UpdateRegistration();
  void FollowSpeed();
  pc::ModemInputs ReadModemLines() const;

  int readFd_;
  int writeFd_;
  bool owned_;
  bool isTty_;
  CallerCharset charset_;
  Utf8Decoder utf8Decoder_;
  bool ended_ = false;  // end of input: the line is gone
  bool hasSavedTermios_ = false;
  termios savedTermios_{};
  uint32_t speed_ = 0;
  std::string received_;
  std::string toSend_;
  bool portWaiting_ = false;
  short readRegistered_ = 0;
  short writeRegistered_ = 0;
  LineHold hold_{[this] { Flush(); }};
};

}  // namespace host
