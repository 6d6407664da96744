#include "pc/serial/modem.h"

#include <algorithm>
#include <cstdio>

#include "pc/core/clock.h"

namespace pc {

namespace {

constexpr int64_t kNsPerMs = 1'000'000;
constexpr int64_t kGuardUnitNs = 20 * kNsPerMs;  // S12 counts fiftieths of a second
constexpr int kEscapeLength = 3;                 // "+++"
constexpr uint8_t kEscapeDisabledAbove = 127;
// Ring cadence: two seconds on, four off.
constexpr int64_t kRingOnNs = 2 * kNsPerSecond;
constexpr int64_t kRingPeriodNs = 6 * kNsPerSecond;
// Buffers: what the port has not taken yet, and what the network has not.
constexpr size_t kToPortBytes = 4096;
constexpr size_t kToNetworkBytes = 1024;
// CTS drops when the network side backs up and returns when it drains.
constexpr size_t kCtsOffBytes = 768;
constexpr size_t kCtsOnBytes = 256;
constexpr size_t kSendChunk = 256;
constexpr int kRegisterDigits = 3;  // "S7?" answers "050"

// Factory values of the S registers.
struct RegisterDefault {
  int reg;
  uint8_t value;
};
constexpr RegisterDefault kRegisterDefaults[] = {
    {kRegAutoAnswerRings, 0},
    {kRegEscapeChar, '+'},
    {kRegEndOfLine, '\r'},
    {kRegLineFeed, '\n'},
    {kRegBackspace, 8},
    {6, 2},
    {kRegCarrierWait, 50},
    {8, 2},
    {9, 6},
    {10, 14},
    {11, 95},
    {kRegGuardTime, 50},
};

// Commands accepted with these arguments and otherwise ignored: speaker,
// dialling method, line standards, storing the profile.
struct AcceptedCommand {
  char prefix;
  char letter;
  int maxNumber;
};
constexpr AcceptedCommand kAccepted[] = {
    {0, 'B', 1}, {0, 'L', 3}, {0, 'M', 3}, {0, 'P', 0},   {0, 'T', 0},
    {0, 'Y', 0}, {0, 'F', 1}, {0, 'N', 1}, {'&', 'W', 1}, {'&', 'Y', 1},
};
constexpr char kIdentity[] = "VIRTUAL MODEM";

}  // namespace

ModemSettings::ModemSettings() {
  for (const RegisterDefault& d : kRegisterDefaults) registers[size_t(d.reg)] = d.value;
}

Modem::Modem(std::unique_ptr<NetworkLine> network, ModemOptions options)
    : network_(std::move(network)), options_(options) {
  lastPortByteNs_ = MachineNowNs() - GuardNs();
  if (network_) {
    network_->Attach(this);
    // A caller already on the line when the program starts: online, as the
    // BBS left the modem.
    if (network_->Connected()) {
      connected_ = true;
      mode_ = Mode::kOnline;
    }
  }
}

Modem::~Modem() {
  if (network_) network_->Attach(nullptr);
}

int64_t Modem::GuardNs() const { return int64_t(Reg(kRegGuardTime)) * kGuardUnitNs; }

// --- Serial side -------------------------------------------------------------

void Modem::Attach(SerialPortEnd* port) {
  port_ = port;
  if (!port_) return;
  portOutputs_ = port_->Outputs();
  inputs_ = ModemInputs{};
  UpdateInputs();
  port_->SetModemInputs(inputs_);
  PumpToPort();
}

bool Modem::TakeByte(uint8_t byte) {
  // Only the escape's guard times look at when a byte came: without the
  // escape the clock is not read for every byte.
  int64_t now = options_.escape ? MachineNowNs() : lastPortByteNs_;
  switch (mode_) {
    case Mode::kOnline:
      if (!OnlineByte(byte, now)) {
        portWaiting_ = true;
        return false;
      }
      break;
    case Mode::kDialing:
    case Mode::kAnswering:
      // Any character aborts a call being set up.
      GoOnHook();
      SendResult(ModemResult::kNoCarrier);
      break;
    case Mode::kCommand:
      CommandByte(byte);
      break;
  }
  lastPortByteNs_ = now;
  ++portBytes_;
  return true;
}

void Modem::OutputsChanged(ModemOutputs outputs) {
  bool dtrDropped = portOutputs_.dtr && !outputs.dtr;
  bool rtsRaised = !portOutputs_.rts && outputs.rts;
  portOutputs_ = outputs;
  if (dtrDropped) {
    switch (settings_.dtrMode) {
      case 1:  // &D1: back to command mode, the call stays up
        if (mode_ == Mode::kOnline) {
          mode_ = Mode::kCommand;
          SendResult(ModemResult::kOk);
        }
        break;
      case 2:  // &D2: hang up
        if (connected_ || mode_ != Mode::kCommand) {
          GoOnHook();
          SendResult(ModemResult::kNoCarrier);
        }
        break;
      case 3:  // &D3: hang up and reset
        GoOnHook();
        Reset();
        break;
      default:  // &D0: DTR is ignored
        break;
    }
  }
  if (rtsRaised) PumpToPort();
}

size_t Modem::HeldBytes() const {
  return toNetwork_.size() + (network_ ? network_->HeldBytes() : 0);
}

bool Modem::OnlineByte(uint8_t byte, int64_t nowNs) {
  if (toNetwork_.size() >= kToNetworkBytes) return false;
  TrackEscape(byte, nowNs);
  // The escape characters go to the remote as well, as on a real modem:
  // it cannot know yet that they are an escape.
  if (toNetwork_.empty() && network_ && connected_) {
    // Nothing waits before it: the byte goes to the network at once.
    size_t sent = network_->Send(&byte, 1);
    if (!connected_) return true;  // the call ended while sending
    if (sent == 0) toNetwork_.push_back(byte);
    NoteNetworkRoom();
    return true;
  }
  toNetwork_.push_back(byte);
  FlushToNetwork();
  return true;
}

void Modem::TrackEscape(uint8_t byte, int64_t nowNs) {
  if (!options_.escape) return;  // no escape is ever under way
  uint8_t escape = Reg(kRegEscapeChar);
  int64_t sinceLast = nowNs - lastPortByteNs_;
  events_.Cancel(escapeEvent_);
  if (escape > kEscapeDisabledAbove || byte != escape) {
    escapeCount_ = 0;
    return;
  }
  if (escapeCount_ == 0) {
    // The first needs a guard time of silence before it.
    if (sinceLast >= GuardNs()) escapeCount_ = 1;
  } else if (escapeCount_ < kEscapeLength && sinceLast < GuardNs()) {
    ++escapeCount_;
  } else {
    escapeCount_ = 0;
  }
  if (escapeCount_ == kEscapeLength) {
    uint64_t seen = portBytes_ + 1;  // this byte is counted after TrackEscape
    escapeEvent_ = events_.At(nowNs + GuardNs(), [this, seen] { EscapeGuardExpired(seen); });
  }
}

void Modem::EscapeGuardExpired(uint64_t byteCount) {
  escapeEvent_ = 0;
  escapeCount_ = 0;
  if (byteCount != portBytes_ || mode_ != Mode::kOnline) return;
  mode_ = Mode::kCommand;
  SendResult(ModemResult::kOk);
}

void Modem::CommandByte(uint8_t byte) {
  if (settings_.echo) SendToPort(std::string(1, char(byte)));
  switch (CollectCommandByte(collector_, byte, Reg(kRegEndOfLine), Reg(kRegBackspace))) {
    case CollectResult::kLineReady:
      lastLine_ = std::string(CollectedLine(collector_));
      RunCommandLine(lastLine_);
      break;
    case CollectResult::kRepeatLast:
      RunCommandLine(lastLine_);
      break;
    case CollectResult::kOverflow:
      SendResult(ModemResult::kError);
      break;
    case CollectResult::kNone:
      break;
  }
}

// --- Commands ------------------------------------------------------------------

void Modem::RunCommandLine(const std::string& line) {
  std::vector<ModemCommand> commands;
  bool parsed = ParseCommandLine(line, commands);
  for (const ModemCommand& cmd : commands) {
    Outcome o = Execute(cmd);
    if (o == Outcome::kError) {
      SendResult(ModemResult::kError);
      return;
    }
    if (o == Outcome::kDone) return;  // the command gave its own result
  }
  SendResult(parsed ? ModemResult::kOk : ModemResult::kError);
}

Modem::Outcome Modem::Execute(const ModemCommand& cmd) {
  if (cmd.kind == ModemCommand::Kind::kDial) return Dial(cmd.dial);
  if (cmd.kind == ModemCommand::Kind::kSetRegister) {
    int reg = cmd.number < 0 ? selectedRegister_ : cmd.number;
    settings_.registers[size_t(reg)] = uint8_t(cmd.value);
    selectedRegister_ = reg;
    return Outcome::kContinue;
  }
  if (cmd.kind == ModemCommand::Kind::kQueryRegister) {
    int reg = cmd.number < 0 ? selectedRegister_ : cmd.number;
    char text[kRegisterDigits + 1];
    std::snprintf(text, sizeof text, "%03u", unsigned(Reg(reg)));
    SendInfo(text);
    selectedRegister_ = reg;
    return Outcome::kContinue;
  }
  if (cmd.prefix) return ExecuteExtended(cmd);
  int n = cmd.number < 0 ? 0 : cmd.number;
  switch (cmd.letter) {
    case 'A':  // answer
      return Answer();
    case 'E':  // command echo
      if (n > 1) return Outcome::kError;
      settings_.echo = n == 1;
      return Outcome::kContinue;
    case 'V':  // verbose results
      if (n > 1) return Outcome::kError;
      settings_.verbose = n == 1;
      return Outcome::kContinue;
    case 'Q':  // quiet
      if (n > 1) return Outcome::kError;
      settings_.quiet = n == 1;
      return Outcome::kContinue;
    case 'X':  // result code set
      if (n > 4) return Outcome::kError;
      settings_.resultLevel = n;
      return Outcome::kContinue;
    case 'H':  // hook: H0 hangs up, H1 goes off hook
      if (n > 1) return Outcome::kError;
      if (n == 0) GoOnHook();
      return Outcome::kContinue;
    case 'O':  // back online
      return GoOnline();
    case 'Z':  // reset
      GoOnHook();
      Reset();
      return Outcome::kContinue;
    case 'S':  // select a register
      if (cmd.number < 0) return Outcome::kError;
      selectedRegister_ = cmd.number;
      return Outcome::kContinue;
    case 'I':  // identification
      SendInfo(kIdentity);
      return Outcome::kContinue;
    default:
      break;
  }
  for (const AcceptedCommand& a : kAccepted)
    if (a.prefix == 0 && a.letter == cmd.letter)
      return n <= a.maxNumber ? Outcome::kContinue : Outcome::kError;
  return Outcome::kError;
}

Modem::Outcome Modem::ExecuteExtended(const ModemCommand& cmd) {
  int n = cmd.number < 0 ? 0 : cmd.number;
  switch (cmd.letter) {
    case 'C':  // &C: DCD always on, or following the carrier
      if (n > 1) return Outcome::kError;
      settings_.dcdMode = n;
      UpdateInputs();
      return Outcome::kContinue;
    case 'D':  // &D: what dropping DTR does
      if (n > 3) return Outcome::kError;
      settings_.dtrMode = n;
      return Outcome::kContinue;
    case 'K':  // &K: flow control; 3 is RTS/CTS, the others none here
      if (n > 6) return Outcome::kError;
      settings_.flowMode = n;
      UpdateInputs();
      PumpToPort();
      return Outcome::kContinue;
    case 'S':  // &S: DSR always on, or with the call
      if (n > 1) return Outcome::kError;
      settings_.dsrMode = n;
      UpdateInputs();
      return Outcome::kContinue;
    case 'F':  // factory settings
      Reset();
      return Outcome::kContinue;
    default:
      break;
  }
  for (const AcceptedCommand& a : kAccepted)
    if (a.prefix == '&' && a.letter == cmd.letter)
      return n <= a.maxNumber ? Outcome::kContinue : Outcome::kError;
  return Outcome::kError;
}

Modem::Outcome Modem::Answer() {
  if (connected_) return Outcome::kError;
  if (!ringing_ || !network_) {
    SendResult(ModemResult::kNoCarrier);
    return Outcome::kDone;
  }
  StopRinging();
  mode_ = Mode::kAnswering;
  network_->Answer();  // the line may report the connection at once
  return Outcome::kDone;
}

Modem::Outcome Modem::Dial(const std::string& number) {
  if (connected_) return Outcome::kError;
  if (!network_ || !network_->Dial(number)) {
    SendResult(ModemResult::kNoDialTone);
    return Outcome::kDone;
  }
  if (connected_) return Outcome::kDone;  // connected while dialling
  mode_ = Mode::kDialing;
  dialEvent_ =
      events_.After(int64_t(Reg(kRegCarrierWait)) * kNsPerSecond, [this] { DialTimedOut(); });
  return Outcome::kDone;
}

Modem::Outcome Modem::GoOnline() {
  if (!connected_) {
    SendResult(ModemResult::kNoCarrier);
    return Outcome::kDone;
  }
  mode_ = Mode::kOnline;
  SendConnect();
  if (networkWaiting_) {
    networkWaiting_ = false;
    network_->PeerReady();
  }
  return Outcome::kDone;
}

void Modem::DialTimedOut() {
  dialEvent_ = 0;
  if (mode_ != Mode::kDialing) return;
  GoOnHook();
  SendResult(ModemResult::kNoCarrier);
}

// --- Results -------------------------------------------------------------------

void Modem::SendResult(ModemResult result) {
  if (settings_.quiet) return;
  result = ResultAtLevel(result, settings_.resultLevel);
  uint32_t speed = 0;
  if (result == ModemResult::kConnect && settings_.resultLevel > 0 && port_)
    speed = port_->BitsPerSecond();
  std::string cr(1, char(Reg(kRegEndOfLine)));
  std::string lf(1, char(Reg(kRegLineFeed)));
  if (settings_.verbose)
    SendToPort(cr + lf + ResultText(result, speed) + cr + lf);
  else
    SendToPort(std::to_string(ResultNumber(result, speed)) + cr);
}

void Modem::SendConnect() { SendResult(ModemResult::kConnect); }

void Modem::SendInfo(const std::string& text) {
  std::string cr(1, char(Reg(kRegEndOfLine)));
  std::string lf(1, char(Reg(kRegLineFeed)));
  SendToPort(settings_.verbose ? cr + lf + text + cr + lf : text + cr + lf);
}

void Modem::SendToPort(const std::string& bytes) {
  for (char c : bytes) {
    // Replies are never dropped for room: they are short, and the port
    // that asked is the one that reads them.
    toPort_.push_back(uint8_t(c));
  }
  PumpToPort();
}

void Modem::PumpToPort() {
  while (port_ && !toPort_.empty()) {
    if (settings_.flowMode == 3 && !portOutputs_.rts) break;
    if (!port_->CanReceive() || !port_->ReceiveByte(toPort_.front(), kReceiveOk)) break;
    toPort_.pop_front();
  }
  if (networkWaiting_ && mode_ == Mode::kOnline && toPort_.size() < kToPortBytes / 2) {
    networkWaiting_ = false;
    if (network_) network_->PeerReady();
  }
}

void Modem::FlushToNetwork() {
  uint8_t chunk[kSendChunk];
  while (!toNetwork_.empty() && network_ && connected_) {
    size_t n = std::min(toNetwork_.size(), kSendChunk);
    std::copy_n(toNetwork_.begin(), n, chunk);
    size_t sent = network_->Send(chunk, n);
    if (!connected_) return;  // the call ended while sending
    toNetwork_.erase(toNetwork_.begin(), toNetwork_.begin() + ptrdiff_t(sent));
    if (sent < n) break;
  }
  NoteNetworkRoom();
}

void Modem::NoteNetworkRoom() {
  UpdateInputs();
  if (portWaiting_ && toNetwork_.size() < kToNetworkBytes) {
    portWaiting_ = false;
    if (port_) port_->LineReady();
  }
}

// --- Network side --------------------------------------------------------------

void Modem::IncomingCall() {
  if (connected_ || ringing_) return;
  ringing_ = true;
  settings_.registers[kRegRingCount] = 0;
  Ring(MachineNowNs());
}

// The cadence chains from each ring's own time, however late it ran.
void Modem::Ring(int64_t atNs) {
  ringEvent_ = 0;
  if (!ringing_) return;
  riOn_ = true;
  UpdateInputs();
  if (settings_.registers[kRegRingCount] < UINT8_MAX) ++settings_.registers[kRegRingCount];
  SendResult(ModemResult::kRing);
  ringOffEvent_ = events_.At(atNs + kRingOnNs, [this] {
    ringOffEvent_ = 0;
    riOn_ = false;
    UpdateInputs();
  });
  int64_t nextNs = atNs + kRingPeriodNs;
  ringEvent_ = events_.At(nextNs, [this, nextNs] { Ring(nextNs); });
  // No auto-answer while the port holds DTR low, unless DTR is ignored.
  bool dteReady = portOutputs_.dtr || settings_.dtrMode == 0;
  uint8_t answerAfter = Reg(kRegAutoAnswerRings);
  if (answerAfter && Reg(kRegRingCount) >= answerAfter && mode_ == Mode::kCommand && dteReady)
    Answer();
}

void Modem::StopRinging() {
  ringing_ = false;
  events_.Cancel(ringEvent_);
  events_.Cancel(ringOffEvent_);
  riOn_ = false;
  UpdateInputs();
}

void Modem::CallConnected() {
  StopRinging();
  events_.Cancel(dialEvent_);
  connected_ = true;
  mode_ = Mode::kOnline;
  settings_.registers[kRegRingCount] = 0;
  UpdateInputs();
  SendConnect();
}

void Modem::CallFailed(CallFailure failure) {
  if (mode_ != Mode::kDialing && mode_ != Mode::kAnswering) return;
  events_.Cancel(dialEvent_);
  mode_ = Mode::kCommand;
  switch (failure) {
    case CallFailure::kBusy:
      SendResult(ModemResult::kBusy);
      break;
    case CallFailure::kNoAnswer:
      SendResult(ModemResult::kNoAnswer);
      break;
    case CallFailure::kNoDialTone:
      SendResult(ModemResult::kNoDialTone);
      break;
    case CallFailure::kNoCarrier:
      SendResult(ModemResult::kNoCarrier);
      break;
  }
}

void Modem::CallEnded() {
  if (ringing_) StopRinging();
  bool wasUp = connected_ || mode_ == Mode::kDialing || mode_ == Mode::kAnswering;
  connected_ = false;
  mode_ = Mode::kCommand;
  toNetwork_.clear();
  networkWaiting_ = false;
  events_.Cancel(dialEvent_);
  events_.Cancel(escapeEvent_);
  escapeCount_ = 0;
  UpdateInputs();
  if (wasUp) SendResult(ModemResult::kNoCarrier);
  if (portWaiting_) {
    portWaiting_ = false;
    if (port_) port_->LineReady();
  }
}

size_t Modem::Receive(const uint8_t* data, size_t size) {
  size_t room = toPort_.size() < kToPortBytes ? kToPortBytes - toPort_.size() : 0;
  size_t taken = mode_ == Mode::kOnline ? std::min(room, size) : 0;
  toPort_.insert(toPort_.end(), data, data + taken);
  // The line is delivering now: it is told to go on only after this call,
  // never from inside it.
  networkWaiting_ = false;
  PumpToPort();
  if (taken < size) networkWaiting_ = true;
  return taken;
}

void Modem::NetworkReady() { FlushToNetwork(); }

// --- State ---------------------------------------------------------------------

void Modem::GoOnHook() {
  bool wasUp = connected_ || ringing_ || mode_ != Mode::kCommand;
  if (ringing_) StopRinging();
  events_.Cancel(dialEvent_);
  events_.Cancel(escapeEvent_);
  escapeCount_ = 0;
  connected_ = false;
  mode_ = Mode::kCommand;
  toNetwork_.clear();
  networkWaiting_ = false;
  if (wasUp && network_) network_->HangUp();
  UpdateInputs();
  if (portWaiting_) {
    portWaiting_ = false;
    if (port_) port_->LineReady();
  }
}

void Modem::Reset() {
  settings_ = ModemSettings{};
  selectedRegister_ = 0;
  UpdateInputs();
}

void Modem::UpdateInputs() {
  ModemInputs now;
  now.ri = riOn_;
  now.dcd = settings_.dcdMode == 0 || connected_;
  now.dsr = settings_.dsrMode == 0 || connected_;
  if (settings_.flowMode != 3) {
    ctsOff_ = false;
  } else if (toNetwork_.size() >= kCtsOffBytes) {
    ctsOff_ = true;
  } else if (toNetwork_.size() <= kCtsOnBytes) {
    ctsOff_ = false;
  }
  now.cts = !ctsOff_;
  bool changed = !(now == inputs_);
  inputs_ = now;
  if (changed && port_) port_->SetModemInputs(inputs_);
}

}  // namespace pc
