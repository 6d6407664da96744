// The watch socket's messages: a door serves its local screen and keyboard
// on a Unix stream socket, and a watcher (the sysop, on another terminal)
// sees the screen and types on the door's local keyboard.
//
// Every message is a type byte, the payload's length as a 16-bit
// little-endian number, and the payload. Numbers in payloads are
// little-endian too.
//
//   door -> watcher
//   01h hello    version (1 byte, kWatchProtocolVersion). The first message.
//   02h screen   geometry (5 bytes, below), then rows x columns cells of two
//                bytes each: character, then attribute (the video memory's
//                order), row after row. The whole screen: sent on attach,
//                when the geometry's mode or size changes, and when a watcher
//                that fell behind has drained its output again.
//   03h rows     geometry (5 bytes), first row (1 byte), row count (1 byte),
//                then that many whole rows of cells. A change: the band of
//                rows from the first row that changed to the last one (count
//                0 when only the cursor moved). Mode and size are those of
//                the last screen; a watcher refuses a rows message that
//                differs from them.
//   04h bell     no payload: the speaker sounded.
//   05h end      a line of text (1..kMaxWatchEndText bytes, printable, no
//                control characters): the door has ended and the node is
//                free. Sent after the last screen; the door then closes the
//                connection.
//
//   watcher -> door
//   10h key      ascii, scan, shift flags (the BIOS's 0040:0017 low bits,
//                00h..0Fh), flags (bit 0 Ctrl-Break, the others zero): a
//                keystroke for the door's local keyboard.
//
//   geometry     flags (bit 0 text mode, bit 1 monochrome, bit 2 blink
//                enabled, bit 3 cursor visible, bit 4 block cursor; bits 5-7
//                zero), columns (1..132), rows (1..60), cursor row, cursor
//                column (0..255 each, as the BIOS keeps them; the cursor is
//                shown only when visible and inside the screen).
//
// Either side drops a peer that sends a type it does not take, a length
// that is not the one its type and geometry give, or a field out of range.
// The decoder takes bytes as they come, stops and resumes at any byte, and
// keeps at most one message's payload (kMaxWatchPayload).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/screen_snapshot.h"
#include "pc/bios/keys.h"

namespace host {

enum class WatchMessageType : uint8_t {
  kHello = 0x01,
  kScreen = 0x02,
  kRows = 0x03,
  kBell = 0x04,
  kEnd = 0x05,
  kKey = 0x10,
};

constexpr uint8_t kWatchProtocolVersion = 1;
constexpr size_t kWatchHeaderBytes = 3;  // type, length low, length high
constexpr size_t kWatchGeometryBytes = 5;
constexpr size_t kWatchKeyBytes = 4;
constexpr size_t kMaxWatchEndText = 200;
// The largest payload: a rows message of the whole largest screen.
constexpr size_t kMaxWatchPayload =
    kWatchGeometryBytes + 2 + size_t(kMaxScreenRows) * size_t(kMaxScreenColumns) * 2;

// Geometry flag bits.
constexpr uint8_t kWatchGeometryTextMode = 0x01;
constexpr uint8_t kWatchGeometryMonochrome = 0x02;
constexpr uint8_t kWatchGeometryBlink = 0x04;
constexpr uint8_t kWatchGeometryCursorVisible = 0x08;
constexpr uint8_t kWatchGeometryBlockCursor = 0x10;
// Key flag bits.
constexpr uint8_t kWatchKeyCtrlBreak = 0x01;

// A band of rows that changed, with the geometry (cursor included) at the
// time. `cells` holds rowCount x columns cells.
struct ScreenRows {
  ScreenGeometry geometry;
  int firstRow = 0;
  int rowCount = 0;
  std::vector<uint16_t> cells;
};

// One decoded message: `type` says which of the other fields holds it.
struct WatchMessage {
  WatchMessageType type = WatchMessageType::kHello;
  uint8_t version = 0;    // kHello
  ScreenSnapshot screen;  // kScreen
  ScreenRows rows;        // kRows
  std::string text;       // kEnd
  pc::KeyStroke key;      // kKey
};

// Which side decodes: the door takes what watchers send, a watcher what the
// door sends.
enum class WatchSide { kDoor, kWatcher };

struct WatchDecoder {
  WatchSide side = WatchSide::kDoor;
  uint8_t header[kWatchHeaderBytes] = {};
  size_t headerHave = 0;
  size_t payloadLength = 0;
  std::vector<uint8_t> payload;  // never more than kMaxWatchPayload
  bool failed = false;
};

using WatchSink = std::function<void(const WatchMessage&)>;

WatchDecoder MakeWatchDecoder(WatchSide side);
// Decodes what arrived, handing each whole message to `emit`. False, now
// and for all later calls, once the peer broke the protocol; messages
// before the fault were handed over.
bool DecodeWatchBytes(WatchDecoder& decoder, const uint8_t* bytes, size_t size,
                      const WatchSink& emit);

// Encoders append one whole message to `out`. The geometry's sizes must be
// within kMaxScreenColumns x kMaxScreenRows and `cells` must match them.
void EncodeWatchHello(std::string& out);
void EncodeWatchScreen(const ScreenSnapshot& screen, std::string& out);
// Rows firstRow..firstRow+rowCount-1 of `screen`, with its geometry.
void EncodeWatchRows(const ScreenSnapshot& screen, int firstRow, int rowCount, std::string& out);
void EncodeWatchBell(std::string& out);
// Control characters in `text` become spaces and it is cut to
// kMaxWatchEndText; an empty text becomes one space.
void EncodeWatchEnd(const std::string& text, std::string& out);
void EncodeWatchKey(const pc::KeyStroke& key, std::string& out);

// The largest message: header and the largest payload.
constexpr size_t kMaxWatchMessageBytes = kWatchHeaderBytes + kMaxWatchPayload;
// A screen message written into `out` (kMaxWatchMessageBytes long), the
// cells read one at a time: what a signal handler can do, which may not
// allocate. Returns the message's length.
using ScreenCellReader = uint16_t (*)(const ScreenGeometry& geometry, int row, int column);
size_t WriteWatchScreenMessage(const ScreenGeometry& geometry, ScreenCellReader cellAt,
                               uint8_t* out);

// Puts a rows message into a watcher's copy of the screen. False when the
// rows do not fit it (another mode or size): the door broke the protocol.
bool ApplyScreenRows(ScreenSnapshot& screen, const ScreenRows& rows);

}  // namespace host
