// A Hayes-compatible modem between a serial port and a network line:
// command mode with AT commands and result codes, online mode with the
// "+++" escape between guard times (when built with it), DCD following the
// call, DTR dropping it, RING for incoming calls.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "pc/serial/device_events.h"
#include "pc/serial/modem_commands.h"
#include "pc/serial/modem_options.h"
#include "pc/serial/modem_results.h"
#include "pc/serial/network_line.h"
#include "pc/serial/serial_line.h"

namespace pc {

constexpr int kModemRegisterCount = 256;
// S registers with a meaning here.
constexpr int kRegAutoAnswerRings = 0;  // S0: answer after this many rings (0: never)
constexpr int kRegRingCount = 1;        // S1: rings of the waiting call
constexpr int kRegEscapeChar = 2;       // S2: above 127 turns the escape off
constexpr int kRegEndOfLine = 3;        // S3
constexpr int kRegLineFeed = 4;         // S4
constexpr int kRegBackspace = 5;        // S5
constexpr int kRegCarrierWait = 7;      // S7: seconds a dialled call may take
constexpr int kRegGuardTime = 12;       // S12: escape guard time in 1/50 s

// What ATZ and AT&F restore.
struct ModemSettings {
  bool echo = true;     // E1
  bool verbose = true;  // V1
  bool quiet = false;   // Q0
  int resultLevel = 4;  // X4
  int dcdMode = 1;      // &C1: DCD follows the carrier
  int dtrMode = 2;      // &D2: dropping DTR hangs up
  int flowMode = 3;     // &K3: RTS/CTS flow control towards the port
  int dsrMode = 0;      // &S0: DSR always on
  std::array<uint8_t, kModemRegisterCount> registers{};
  ModemSettings();
};

class Modem : public SerialLine, public NetworkPeer {
 public:
  explicit Modem(std::unique_ptr<NetworkLine> network, ModemOptions options = {});
  Modem(const Modem&) = delete;
  Modem& operator=(const Modem&) = delete;
  ~Modem() override;

  // Serial side.
  void Attach(SerialPortEnd* port) override;
  bool TakeByte(uint8_t byte) override;
  void PortReady() override { PumpToPort(); }
  void OutputsChanged(ModemOutputs outputs) override;
  // What the port sent that has not left for the remote: the modem's own
  // buffer and what the network line still holds.
  size_t HeldBytes() const override;

  // Network side.
  void IncomingCall() override;
  void CallConnected() override;
  void CallFailed(CallFailure failure) override;
  void CallEnded() override;
  size_t Receive(const uint8_t* data, size_t size) override;
  void NetworkReady() override;

  bool online() const { return mode_ == Mode::kOnline; }
  bool connected() const { return connected_; }
  bool ringing() const { return ringing_; }
  const ModemSettings& settings() const { return settings_; }
  NetworkLine* network() const { return network_.get(); }
  ModemInputs inputs() const { return inputs_; }

 private:
  enum class Mode { kCommand, kOnline, kDialing, kAnswering };
  enum class Outcome { kContinue, kError, kDone };

  uint8_t Reg(int n) const { return settings_.registers[size_t(n)]; }
  int64_t GuardNs() const;

  void CommandByte(uint8_t byte);
  bool OnlineByte(uint8_t byte, int64_t nowNs);
  void TrackEscape(uint8_t byte, int64_t nowNs);
  void EscapeGuardExpired(uint64_t byteCount);

  void RunCommandLine(const std::string& line);
  Outcome Execute(const ModemCommand& cmd);
  Outcome ExecuteExtended(const ModemCommand& cmd);
  Outcome Answer();
  Outcome Dial(const std::string& number);
  Outcome GoOnline();

  void SendResult(ModemResult result);
  void SendConnect();
  void SendInfo(const std::string& text);
  void SendToPort(const std::string& bytes);
  void PumpToPort();
  void FlushToNetwork();
  // After the network took bytes (or none): CTS follows what is left, and a
  // port that was refused may go on.
  void NoteNetworkRoom();

  void GoOnHook();
  void Reset();
  void StopRinging();
  void Ring(int64_t atNs);
  void DialTimedOut();
  void UpdateInputs();

  std::unique_ptr<NetworkLine> network_;
  ModemOptions options_;
  ModemSettings settings_;
  Mode mode_ = Mode::kCommand;
  bool connected_ = false;
  CommandCollector collector_;
  std::string lastLine_;
  int selectedRegister_ = 0;

  ModemOutputs portOutputs_;
  ModemInputs inputs_;

  std::deque<uint8_t> toPort_;     // results, echo and received data for the port
  std::deque<uint8_t> toNetwork_;  // data the network has not taken yet
  bool networkWaiting_ = false;    // the network holds bytes we had no room for
  bool portWaiting_ = false;       // the port holds a byte we refused
  bool ctsOff_ = false;

  // Escape sequence: when the last byte came from the port, how many
  // escape characters in a row, and a count of bytes to see whether any
  // came during the guard time after them.
  int64_t lastPortByteNs_;
  int escapeCount_ = 0;
  uint64_t portBytes_ = 0;
  EventId escapeEvent_ = 0;

  bool ringing_ = false;
  bool riOn_ = false;  // RI during the on part of a ring
  EventId ringEvent_ = 0;
  EventId ringOffEvent_ = 0;
  EventId dialEvent_ = 0;
  DeviceEvents events_;
};

}  // namespace pc
