// The telnet filter on its own: negotiation, IAC, line endings, binary.
#include "host/telnet_codec.h"

#include <gtest/gtest.h>

namespace host {
namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(char(v));
  return s;
}

struct Decoded {
  std::string data;
  std::string reply;
};
Decoded Decode(TelnetState& t, const std::string& in) {
  Decoded d;
  TelnetDecode(t, reinterpret_cast<const uint8_t*>(in.data()), in.size(), d.data, d.reply);
  return d;
}
std::string Encode(const TelnetState& t, const std::string& in) {
  std::string out;
  TelnetEncode(t, reinterpret_cast<const uint8_t*>(in.data()), in.size(), out);
  return out;
}

constexpr int IAC = kTelnetIac, WILL = kTelnetWill, WONT = kTelnetWont, DO = kTelnetDo,
              DONT = kTelnetDont, SB = kTelnetSb, SE = kTelnetSe;
constexpr int BINARY = kTelnetOptionBinary, ECHO = kTelnetOptionEcho,
              SGA = kTelnetOptionSuppressGoAhead, TTYPE = 24;

TEST(TelnetCodec, OpensWithItsOffersAndTakesTheAnswersQuietly) {
  TelnetState t;
  std::string out;
  TelnetOpen(t, out);
  EXPECT_EQ(out, Bytes({IAC, WILL, ECHO, IAC, WILL, SGA, IAC, WILL, BINARY, IAC, DO, SGA, IAC, DO,
                        BINARY}));
  Decoded d = Decode(
      t, Bytes({IAC, DO, ECHO, IAC, DO, SGA, IAC, DO, BINARY, IAC, WILL, SGA, IAC, WILL, BINARY}));
  EXPECT_EQ(d.reply, "");
  EXPECT_EQ(d.data, "");
  EXPECT_TRUE(TelnetBinaryIn(t));
  EXPECT_TRUE(TelnetBinaryOut(t));
}

TEST(TelnetCodec, RefusesWhatItDoesNotWant) {
  struct Case {
    std::string in;
    std::string reply;
  };
  const Case cases[] = {
      {Bytes({IAC, WILL, ECHO}), Bytes({IAC, DONT, ECHO})},  // the echo is ours
      {Bytes({IAC, DO, TTYPE}), Bytes({IAC, WONT, TTYPE})},
      {Bytes({IAC, WILL, TTYPE}), Bytes({IAC, DONT, TTYPE})},
      {Bytes({IAC, WONT, TTYPE}), ""},  // already off: no answer
      {Bytes({IAC, DONT, TTYPE}), ""},
  };
  for (const Case& c : cases) {
    TelnetState t;
    EXPECT_EQ(Decode(t, c.in).reply, c.reply);
  }
}

TEST(TelnetCodec, RepeatedAndContraryRequestsCannotMakeItLoop) {
  TelnetState t;
  std::string opening;
  TelnetOpen(t, opening);
  // Refused while we asked: off, and nothing said back.
  EXPECT_EQ(Decode(t, Bytes({IAC, WONT, BINARY})).reply, "");
  EXPECT_FALSE(TelnetBinaryIn(t));
  // Offered again: accepted once; the same offer again is not answered.
  std::string many;
  for (int i = 0; i < 50; ++i) many += Bytes({IAC, WILL, BINARY});
  EXPECT_EQ(Decode(t, many).reply, Bytes({IAC, DO, BINARY}));
  // Switched off by the peer: acknowledged once.
  EXPECT_EQ(Decode(t, Bytes({IAC, WONT, BINARY, IAC, WONT, BINARY})).reply,
            Bytes({IAC, DONT, BINARY}));
}

TEST(TelnetCodec, TwoEndsSettleInAFewRounds) {
  TelnetState a, b;
  std::string toB, toA;
  TelnetOpen(a, toB);
  TelnetOpen(b, toA);
  int rounds = 0;
  while ((!toA.empty() || !toB.empty()) && rounds < 10) {
    Decoded atB = Decode(b, toB);
    Decoded atA = Decode(a, toA);
    toA = atB.reply;
    toB = atA.reply;
    ++rounds;
  }
  EXPECT_LT(rounds, 4);
  EXPECT_TRUE(TelnetBinaryIn(a) && TelnetBinaryOut(a) && TelnetBinaryIn(b) && TelnetBinaryOut(b));
  // Both want to echo and neither lets the other: each refused the other's.
  EXPECT_EQ(a.options[ECHO].him, TelnetQ::kNo);
  EXPECT_EQ(b.options[ECHO].him, TelnetQ::kNo);
}

TEST(TelnetCodec, TextPathLineEndingsAndIacSplitAnywhere) {
  TelnetState t;
  EXPECT_EQ(Encode(t, "a\r\n\xff"), "a\r" + Bytes({0}) + "\n" + Bytes({IAC, IAC}));
  const std::string wire = "a\r\nb\r" + Bytes({0}) + "c\r" + Bytes({IAC, IAC}) + "d\r\r\n";
  const std::string want =
      "a\rb\rc\r\xff"
      "d\r\r";
  EXPECT_EQ(Decode(t, wire).data, want);
  for (size_t cut = 1; cut < wire.size(); ++cut) {
    TelnetState s;
    std::string data = Decode(s, wire.substr(0, cut)).data;
    data += Decode(s, wire.substr(cut)).data;
    EXPECT_EQ(data, want) << "cut at " << cut;
  }
}

TEST(TelnetCodec, EveryByteValueCrossesOnceBinaryIsAgreed) {
  TelnetState sender, receiver;
  sender.options[BINARY].us = TelnetQ::kYes;
  receiver.options[BINARY].him = TelnetQ::kYes;
  std::string all;
  for (int v = 0; v < 256; ++v) all.push_back(char(v));
  all += "\r\n\r";
  std::string wire = Encode(sender, all);
  EXPECT_EQ(wire.size(), all.size() + 1);  // only the IAC is doubled
  EXPECT_EQ(Decode(receiver, wire).data, all);
}

// A subnegotiation is taken out of the stream up to its IAC SE, however
// long it is and however the stream is cut: none of it reaches the door.
TEST(TelnetCodec, SubnegotiationsAreSkippedWhateverTheirLength) {
  struct Case {
    const char* name;
    std::string sub;  // between IAC SB and IAC SE
  };
  const Case cases[] = {
      {"short, with a doubled IAC", Bytes({TTYPE, 1, IAC, IAC, 7})},
      {"1,100 bytes", Bytes({TTYPE, 0}) + std::string(1100, 'Q')},
      {"64 KiB with doubled IACs", Bytes({TTYPE, 0}) +
                                       [] {
                                         std::string s;
                                         for (int i = 0; i < 16384; ++i)
                                           s += "Q" + Bytes({IAC, IAC}) + "q";
                                         return s;
                                       }()},
  };
  for (const Case& c : cases) {
    const std::string wire = "x" + Bytes({IAC, SB}) + c.sub + Bytes({IAC, SE}) + "ok\r";
    TelnetState whole;
    Decoded d = Decode(whole, wire);
    EXPECT_EQ(d.data, "xok\r") << c.name;
    EXPECT_EQ(d.reply, "") << c.name;
    // Cut in two anywhere near the ends and in the middle, and fed in
    // segments of a few bytes.
    for (size_t cut : {size_t(1), size_t(2), size_t(3), size_t(4), wire.size() / 2, wire.size() - 5,
                       wire.size() - 4, wire.size() - 3}) {
      TelnetState t;
      std::string data = Decode(t, wire.substr(0, cut)).data;
      data += Decode(t, wire.substr(cut)).data;
      EXPECT_EQ(data, "xok\r") << c.name << ", cut at " << cut;
    }
    for (size_t segment : {size_t(1), size_t(7), size_t(1024)}) {
      TelnetState t;
      std::string data;
      for (size_t at = 0; at < wire.size(); at += segment)
        data += Decode(t, wire.substr(at, segment)).data;
      EXPECT_EQ(data, "xok\r") << c.name << ", segments of " << segment;
    }
  }
}

}  // namespace
}  // namespace host
