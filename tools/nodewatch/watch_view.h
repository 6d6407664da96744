// What a watcher knows of the door it is attached to, built from the
// door's messages, and what each key typed at the watcher does. Free of
// the terminal, so that tests can feed it bytes and keys.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "host/watch_protocol.h"
#include "pc/bios/keys.h"

namespace nodewatch {

struct WatchView {
  host::WatchDecoder decoder = host::MakeWatchDecoder(host::WatchSide::kWatcher);
  bool greeted = false;     // the hello came, with our protocol's version
  bool haveScreen = false;  // a whole screen came: `screen` holds the door's
  host::ScreenSnapshot screen;
  int bells = 0;                       // bells not yet rung
  std::optional<std::string> endText;  // the door ended: its line
  std::string fault;                   // what the door did wrong; "" while it did not
};

// Takes bytes from the door. False once the door broke the protocol (or
// speaks another version of it): `fault` says how.
bool FeedDoorBytes(WatchView& view, const uint8_t* bytes, size_t size);

// The watcher's own keys (the rest go to the door as typed):
//   Ctrl-]  detach: the door goes on without this watcher
//   Ctrl-\  Ctrl-Break on the door's keyboard
//   Ctrl-C  nothing (on the door's own terminal it is Ctrl-Break)
enum class KeyAction { kSend, kDetach, kIgnore };
constexpr uint8_t kDetachChar = 0x1D;     // Ctrl-]
constexpr uint8_t kCtrlBreakChar = 0x1C;  // Ctrl-\ (in ASCII, FS)

// What the decoded key does; for kSend, `toDoor` is the keystroke to send.
KeyAction KeyForDoor(const pc::KeyStroke& typed, pc::KeyStroke& toDoor);

}  // namespace nodewatch
