// Telnet as a byte filter between a TCP stream and a modem: commands and
// option negotiation taken out of the stream, IAC doubled and undoubled,
// and the text-path line endings of the network virtual terminal. Options
// are negotiated by the RFC 1143 method, so no peer can make the two sides
// loop; subnegotiations are skipped (none is understood) up to their
// IAC SE, whatever their length: nothing of them is kept, so none needs a
// bound, and none of their bytes can reach the door as keystrokes.
// A resumable state machine: input may be split at any byte.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

constexpr uint8_t kTelnetIac = 255;
constexpr uint8_t kTelnetDont = 254;
constexpr uint8_t kTelnetDo = 253;
constexpr uint8_t kTelnetWont = 252;
constexpr uint8_t kTelnetWill = 251;
constexpr uint8_t kTelnetSb = 250;
constexpr uint8_t kTelnetSe = 240;

constexpr uint8_t kTelnetOptionBinary = 0;
constexpr uint8_t kTelnetOptionEcho = 1;
constexpr uint8_t kTelnetOptionSuppressGoAhead = 3;

// RFC 1143: each side of each option is NO, YES, WANTNO or WANTYES, with a
// queued request for the opposite while a WANT is answered.
enum class TelnetQ : uint8_t { kNo, kYes, kWantNo, kWantYes };
struct TelnetOption {
  TelnetQ us = TelnetQ::kNo;   // we perform it (WILL/WONT from us)
  TelnetQ him = TelnetQ::kNo;  // the peer performs it
  bool usOpposite = false;
  bool himOpposite = false;
};

struct TelnetState {
  enum class Parse : uint8_t { kData, kAfterCr, kIac, kOption, kSub, kSubIac };
  Parse parse = Parse::kData;
  uint8_t verb = 0;  // WILL, WONT, DO or DONT waiting for its option
  std::array<TelnetOption, 256> options{};
};

// Our opening offers: we will echo, suppress go-ahead and send binary, and
// ask the peer to suppress go-ahead and send binary.
void TelnetOpen(TelnetState& t, std::string& toNetwork);
// Takes bytes from the network: data for the modem is appended to `data`,
// answers to negotiation to `toNetwork`.
void TelnetDecode(TelnetState& t, const uint8_t* in, size_t size, std::string& data,
                  std::string& toNetwork);
// Data from the modem, made ready for the network.
void TelnetEncode(const TelnetState& t, const uint8_t* in, size_t size, std::string& toNetwork);

inline bool TelnetBinaryIn(const TelnetState& t) {
  return t.options[kTelnetOptionBinary].him == TelnetQ::kYes;
}
inline bool TelnetBinaryOut(const TelnetState& t) {
  return t.options[kTelnetOptionBinary].us == TelnetQ::kYes;
}

}  // namespace host
