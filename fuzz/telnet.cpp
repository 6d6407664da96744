// Arbitrary network bytes through the telnet filter. Beyond not crashing:
// the result must not depend on where the input is split, and answers to
// negotiation never outgrow the commands that caused them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/telnet_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t cut = data[0] % size;
  ++data;
  --size;
  if (cut > size) cut = size;

  host::TelnetState whole;
  std::string opening, wholeData, wholeReply;
  host::TelnetOpen(whole, opening);
  host::TelnetDecode(whole, data, size, wholeData, wholeReply);

  host::TelnetState split;
  std::string splitData, splitReply;
  host::TelnetOpen(split, opening);
  host::TelnetDecode(split, data, cut, splitData, splitReply);
  host::TelnetDecode(split, data + cut, size - cut, splitData, splitReply);

  if (wholeData != splitData || wholeReply != splitReply) std::abort();
  // Each answer is three bytes for a three-byte command at most.
  if (wholeReply.size() > size) std::abort();

  std::string encoded;
  host::TelnetEncode(whole, reinterpret_cast<const uint8_t*>(wholeData.data()), wholeData.size(),
                     encoded);
  if (encoded.size() > 2 * wholeData.size()) std::abort();
  return 0;
}
