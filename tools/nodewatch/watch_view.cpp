#include "tools/nodewatch/watch_view.h"

namespace nodewatch {

namespace {

void Take(WatchView& view, const host::WatchMessage& m) {
  if (!view.fault.empty() || view.endText) return;
  using host::WatchMessageType;
  if (!view.greeted && m.type != WatchMessageType::kHello) {
    view.fault = "the door spoke before its greeting";
    return;
  }
  switch (m.type) {
    case WatchMessageType::kHello:
      if (view.greeted) {
        view.fault = "the door greeted twice";
      } else if (m.version != host::kWatchProtocolVersion) {
        view.fault = "the door speaks version " + std::to_string(m.version) +
                     " of the watch protocol, this watcher version " +
                     std::to_string(host::kWatchProtocolVersion);
      }
      view.greeted = true;
      return;
    case WatchMessageType::kScreen:
      view.screen = m.screen;
      view.haveScreen = true;
      return;
    case WatchMessageType::kRows:
      if (!view.haveScreen || !host::ApplyScreenRows(view.screen, m.rows))
        view.fault = "the door sent rows that do not fit its screen";
      return;
    case WatchMessageType::kBell:
      ++view.bells;
      return;
    case WatchMessageType::kEnd:
      view.endText = m.text;
      return;
    case WatchMessageType::kKey:
      break;  // the decoder takes no keys from a door
  }
  view.fault = "the door sent a message a watcher does not take";
}

}  // namespace

bool FeedDoorBytes(WatchView& view, const uint8_t* bytes, size_t size) {
  if (!view.fault.empty()) return false;
  bool ok = host::DecodeWatchBytes(view.decoder, bytes, size,
                                   [&](const host::WatchMessage& m) { Take(view, m); });
  if (!ok && view.fault.empty()) view.fault = "the door broke the watch protocol";
  return view.fault.empty();
}

KeyAction KeyForDoor(const pc::KeyStroke& typed, pc::KeyStroke& toDoor) {
  // The decoder makes Ctrl-C the break key, as on the door's own terminal.
  if (typed.ctrlBreak) return KeyAction::kIgnore;
  bool alt = (typed.shiftFlags & pc::kShiftFlagAlt) != 0;
  if (!alt && typed.ascii == kDetachChar) return KeyAction::kDetach;
  if (!alt && typed.ascii == kCtrlBreakChar) {
    toDoor = pc::CtrlBreakStroke();
    return KeyAction::kSend;
  }
  toDoor = typed;
  return KeyAction::kSend;
}

}  // namespace nodewatch
