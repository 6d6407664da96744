#include "host/telnet_codec.h"

namespace host {

namespace {

constexpr uint8_t kCr = '\r';
constexpr uint8_t kLf = '\n';
constexpr uint8_t kNul = 0;

// What this side wants: it echoes (the door does), suppresses go-ahead and
// sends binary; the peer may suppress go-ahead and send binary, but must
// not echo (that is ours).
bool WantUs(uint8_t option) {
  return option == kTelnetOptionBinary || option == kTelnetOptionEcho ||
         option == kTelnetOptionSuppressGoAhead;
}
bool WantHim(uint8_t option) {
  return option == kTelnetOptionBinary || option == kTelnetOptionSuppressGoAhead;
}

void Send(std::string& out, uint8_t verb, uint8_t option) {
  out.push_back(char(kTelnetIac));
  out.push_back(char(verb));
  out.push_back(char(option));
}

// One side of an option under RFC 1143 section 7. `enable` and `disable`
// are the verbs that side's requests are answered with (DO/DONT for the
// peer's WILL/WONT, WILL/WONT for its DO/DONT).
struct Side {
  TelnetQ& q;
  bool& opposite;
  uint8_t enable;
  uint8_t disable;
};

void ReceiveEnable(Side s, bool wanted, uint8_t option, std::string& out) {
  switch (s.q) {
    case TelnetQ::kNo:
      if (wanted) {
        s.q = TelnetQ::kYes;
        Send(out, s.enable, option);
      } else {
        Send(out, s.disable, option);
      }
      break;
    case TelnetQ::kYes:
      break;
    case TelnetQ::kWantNo:
      // Answered with the opposite: an error by the peer if nothing was
      // queued; either way the option ends up as asked last.
      s.q = s.opposite ? TelnetQ::kYes : TelnetQ::kNo;
      s.opposite = false;
      break;
    case TelnetQ::kWantYes:
      if (s.opposite) {
        s.q = TelnetQ::kWantNo;
        s.opposite = false;
        Send(out, s.disable, option);
      } else {
        s.q = TelnetQ::kYes;
      }
      break;
  }
}

void ReceiveDisable(Side s, uint8_t option, std::string& out) {
  switch (s.q) {
    case TelnetQ::kNo:
      break;
    case TelnetQ::kYes:
      s.q = TelnetQ::kNo;
      Send(out, s.disable, option);
      break;
    case TelnetQ::kWantNo:
      if (s.opposite) {
        s.q = TelnetQ::kWantYes;
        s.opposite = false;
        Send(out, s.enable, option);
      } else {
        s.q = TelnetQ::kNo;
      }
      break;
    case TelnetQ::kWantYes:
      s.q = TelnetQ::kNo;
      s.opposite = false;
      break;
  }
}

void AskEnable(Side s, uint8_t option, std::string& out) {
  switch (s.q) {
    case TelnetQ::kNo:
      s.q = TelnetQ::kWantYes;
      Send(out, s.enable, option);
      break;
    case TelnetQ::kWantNo:
      s.opposite = true;
      break;
    case TelnetQ::kWantYes:
      s.opposite = false;
      break;
    case TelnetQ::kYes:
      break;
  }
}

Side Us(TelnetState& t, uint8_t option) {
  TelnetOption& o = t.options[option];
  return Side{o.us, o.usOpposite, kTelnetWill, kTelnetWont};
}
Side Him(TelnetState& t, uint8_t option) {
  TelnetOption& o = t.options[option];
  return Side{o.him, o.himOpposite, kTelnetDo, kTelnetDont};
}

void Negotiate(TelnetState& t, uint8_t verb, uint8_t option, std::string& out) {
  switch (verb) {
    case kTelnetWill:  // the peer offers to perform it
      ReceiveEnable(Him(t, option), WantHim(option), option, out);
      break;
    case kTelnetWont:
      ReceiveDisable(Him(t, option), option, out);
      break;
    case kTelnetDo:  // the peer asks us to perform it
      ReceiveEnable(Us(t, option), WantUs(option), option, out);
      break;
    case kTelnetDont:
      ReceiveDisable(Us(t, option), option, out);
      break;
    default:
      break;
  }
}

void DataByte(TelnetState& t, uint8_t b, std::string& data) {
  if (b == kTelnetIac) {
    t.parse = TelnetState::Parse::kIac;
    return;
  }
  data.push_back(char(b));
  // On the text path a CR comes as CR NUL or CR LF; both are the one CR
  // the door reads as Enter.
  t.parse =
      (b == kCr && !TelnetBinaryIn(t)) ? TelnetState::Parse::kAfterCr : TelnetState::Parse::kData;
}

}  // namespace

void TelnetOpen(TelnetState& t, std::string& toNetwork) {
  AskEnable(Us(t, kTelnetOptionEcho), kTelnetOptionEcho, toNetwork);
  AskEnable(Us(t, kTelnetOptionSuppressGoAhead), kTelnetOptionSuppressGoAhead, toNetwork);
  AskEnable(Us(t, kTelnetOptionBinary), kTelnetOptionBinary, toNetwork);
  AskEnable(Him(t, kTelnetOptionSuppressGoAhead), kTelnetOptionSuppressGoAhead, toNetwork);
  AskEnable(Him(t, kTelnetOptionBinary), kTelnetOptionBinary, toNetwork);
}

void TelnetDecode(TelnetState& t, const uint8_t* in, size_t size, std::string& data,
                  std::string& toNetwork) {
  using Parse = TelnetState::Parse;
  for (size_t i = 0; i < size; ++i) {
    uint8_t b = in[i];
    switch (t.parse) {
      case Parse::kData:
        DataByte(t, b, data);
        break;
      case Parse::kAfterCr:
        if (b == kLf || b == kNul)
          t.parse = Parse::kData;
        else
          DataByte(t, b, data);
        break;
      case Parse::kIac:
        t.parse = Parse::kData;
        if (b == kTelnetIac) {
          data.push_back(char(kTelnetIac));  // IAC IAC: the data byte 255
        } else if (b >= kTelnetWill && b <= kTelnetDont) {
          t.verb = b;
          t.parse = Parse::kOption;
        } else if (b == kTelnetSb) {
          t.parse = Parse::kSub;
        }
        // Every other command (NOP, GA, DM, AYT...) has nothing to do here.
        break;
      case Parse::kOption:
        Negotiate(t, t.verb, b, toNetwork);
        t.parse = Parse::kData;
        break;
      case Parse::kSub:
        if (b == kTelnetIac) t.parse = Parse::kSubIac;
        break;
      case Parse::kSubIac:
        // IAC SE ends it; IAC IAC is a 255 inside it; anything else is a
        // malformed end, taken as the end.
        t.parse = b == kTelnetIac ? Parse::kSub : Parse::kData;
        break;
    }
  }
}

void TelnetEncode(const TelnetState& t, const uint8_t* in, size_t size, std::string& toNetwork) {
  bool binary = TelnetBinaryOut(t);
  for (size_t i = 0; i < size; ++i) {
    uint8_t b = in[i];
    toNetwork.push_back(char(b));
    if (b == kTelnetIac)
      toNetwork.push_back(char(kTelnetIac));
    else if (b == kCr && !binary)
      toNetwork.push_back(char(kNul));
  }
}

}  // namespace host
