// Arbitrary bytes from a watch socket's peer through the message decoder,
// as the door (keys from a watcher) or a watcher (the door's screen) takes
// them. Beyond not crashing: the messages and the verdict must not depend on
// where the input is split, the decoder keeps no more than one message, and
// each message decoded encodes back to the bytes it came from.
#include "host/watch_protocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Run {
  std::string encoded;  // the messages decoded, encoded again
  bool ok = true;
};

void Encode(const host::WatchMessage& m, std::string& out) {
  using host::WatchMessageType;
  switch (m.type) {
    case WatchMessageType::kHello:
      out.push_back(char(m.type));
      out.push_back(1);
      out.push_back(0);
      out.push_back(char(m.version));
      return;
    case WatchMessageType::kScreen:
      host::EncodeWatchScreen(m.screen, out);
      return;
    case WatchMessageType::kRows: {
      // A screen holding the band where it came from.
      host::ScreenSnapshot s;
      s.geometry = m.rows.geometry;
      s.cells.assign(size_t(s.geometry.rows * s.geometry.columns), 0);
      std::copy(m.rows.cells.begin(), m.rows.cells.end(),
                s.cells.begin() + ptrdiff_t(m.rows.firstRow * s.geometry.columns));
      host::EncodeWatchRows(s, m.rows.firstRow, m.rows.rowCount, out);
      return;
    }
    case WatchMessageType::kBell:
      host::EncodeWatchBell(out);
      return;
    case WatchMessageType::kEnd:
      host::EncodeWatchEnd(m.text, out);
      return;
    case WatchMessageType::kKey:
      host::EncodeWatchKey(m.key, out);
      return;
  }
}

Run Decode(host::WatchSide side, const uint8_t* data, size_t size, size_t cut) {
  host::WatchDecoder d = host::MakeWatchDecoder(side);
  Run run;
  auto sink = [&](const host::WatchMessage& m) { Encode(m, run.encoded); };
  run.ok = host::DecodeWatchBytes(d, data, cut, sink);
  if (d.payload.capacity() > host::kMaxWatchPayload) std::abort();
  run.ok = host::DecodeWatchBytes(d, data + cut, size - cut, sink) && run.ok;
  if (d.payload.size() > host::kMaxWatchPayload) std::abort();
  return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  host::WatchSide side = data[0] & 0x80 ? host::WatchSide::kWatcher : host::WatchSide::kDoor;
  size_t cut = data[0] & 0x7F;
  ++data;
  --size;
  if (cut > size) cut = size;

  Run whole = Decode(side, data, size, 0);
  Run split = Decode(side, data, size, cut);
  if (whole.ok != split.ok || whole.encoded != split.encoded) std::abort();
  // What was decoded is the input's own beginning, byte for byte.
  if (whole.encoded.size() > size) std::abort();
  if (whole.encoded.compare(0, std::string::npos, reinterpret_cast<const char*>(data),
                            whole.encoded.size()) != 0) {
    std::abort();
  }
  return 0;
}
