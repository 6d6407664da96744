// The sysop terminal's input decoder on arbitrary bytes. The first byte of
// each input chooses where the terminal falls silent (the Esc timeout), so
// expiry is exercised at every state. Checks that each keystroke is one a PC
// keyboard can give, and that a known key still decodes afterwards.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "host/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t expireEvery = data[0];
  host::KeyDecoder decoder;
  host::KeySink sink = [](const pc::KeyStroke& stroke) {
    if (stroke.ctrlBreak && (stroke.ascii != 0 || stroke.scan != 0)) abort();
    if (stroke.shiftFlags & ~pc::kShiftFlagsHeldMask) abort();
  };
  for (size_t i = 1; i < size; ++i) {
    host::DecodeKeyByte(decoder, data[i], sink);
    if (expireEvery != 0 && i % expireEvery == 0) host::ExpireKeyDecoder(decoder, sink);
  }
  host::ExpireKeyDecoder(decoder, sink);
  if (host::KeyDecoderPending(decoder)) abort();
  int downs = 0;
  host::KeySink count = [&downs](const pc::KeyStroke& stroke) {
    if (stroke.scan == 0x50 && stroke.ascii == 0) ++downs;
  };
  for (uint8_t b : {uint8_t(0x1B), uint8_t('['), uint8_t('B')})
    host::DecodeKeyByte(decoder, b, count);
  if (downs != 1) abort();
  return 0;
}
