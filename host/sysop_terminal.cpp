#include "host/sysop_terminal.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "host/key_decoder.h"
#include "host/local_keyboard.h"
#include "host/poller.h"
#include "host/screen_painter.h"
#include "host/terminal.h"
#include "pc/bios/keys.h"
#include "pc/bios/speaker.h"
#include "pc/core/machine.h"

namespace host {

namespace {

constexpr size_t kReadChunk = 256;
constexpr char kBell[] = "\a";

struct SysopTerminal {
  int inFd = -1;
  bool attached = false;
  bool inputOpen = false;
  KeyDecoder decoder;
  int64_t lastInputNs = 0;
  int64_t lastPaintNs = 0;
  int64_t lastBellNs = 0;
  bool bellRung = false;
  PainterState painter;
};

SysopTerminal& Term() {
  static SysopTerminal terminal;
  return terminal;
}

void OnInput(short revents) {
  SysopTerminal& t = Term();
  uint8_t bytes[kReadChunk];
  ssize_t n = read(t.inFd, bytes, sizeof bytes);
  if (n > 0) {
    t.lastInputNs = HostNowNs();
    for (ssize_t i = 0; i < n; ++i) DecodeKeyByte(t.decoder, bytes[i], TypeLocalKey);
    return;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  // End of input or a hung-up terminal: nothing more will be typed.
  t.inputOpen = false;
  UnregisterFd(t.inFd);
}

int64_t EscapeDeadline() {
  SysopTerminal& t = Term();
  return KeyDecoderPending(t.decoder) ? t.lastInputNs + kEscapeTimeoutNs : kNoHostDeadline;
}

void ExpireEscape() { ExpireKeyDecoder(Term().decoder, TypeLocalKey); }

void OnTone(const pc::ToneEvent& tone) {
  SysopTerminal& t = Term();
  if (!tone.on || !t.attached) return;
  int64_t now = HostNowNs();
  if (t.bellRung && now - t.lastBellNs < kBellIntervalNs) return;
  t.bellRung = true;
  t.lastBellNs = now;
  WriteToTerminal(kBell);
}

// A program that keeps busy without idling (a long listing) still shows its
// screen and takes keys, above all the break key.
void ServeWhileBusy() {
  SysopTerminal& t = Term();
  // This runs very often: the coarse clock, a tick behind at most, is fine
  // enough for the interval at a small part of the cost.
  if (!t.attached || HostCoarseNowNs() - t.lastPaintNs < kBusyPaintIntervalNs) return;
  PaintSysopTerminal();
  pollfd input{t.inFd, POLLIN, 0};
  if (t.inputOpen && poll(&input, 1, 0) > 0) OnInput(input.revents);
}

}  // namespace

void AttachSysopTerminal(int inFd, SoundMode sound) {
  SysopTerminal& t = Term();
  t = SysopTerminal{};
  t.inFd = inFd;
  t.attached = true;
  t.inputOpen = true;
  RegisterFd(inFd, POLLIN, OnInput);
  AddHostTimer(EscapeDeadline, ExpireEscape);
  AddBeforeWait(PaintSysopTerminal);
  // Only where an interrupt can be taken: a busy program passes such a
  // point at least once for every byte it sends, while most of its port
  // accesses are made with interrupts off.
  pc::AddInterruptDeliveryHook(ServeWhileBusy);
  ResetLocalKeyboard();
  FeedLocalKeyboard();
  if (sound == SoundMode::kBell) pc::AddToneListener(OnTone);
}

void PaintSysopTerminal() {
  SysopTerminal& t = Term();
  if (!t.attached) return;
  if (TakeRepaintRequest()) InvalidatePainter(t.painter);
  TerminalSize size = QueryTerminalSize();
  if (size.rows <= 0 || size.columns <= 0) {
    // Size unknown: assume the screen fits.
    ScreenGeometry g = ReadScreenGeometry();
    size = TerminalSize{g.rows, g.columns};
  }
  std::string bytes = PaintScreen(t.painter, ReadScreen(), size);
  if (!bytes.empty()) WriteToTerminal(bytes);
  t.lastPaintNs = HostNowNs();
}

void DetachSysopTerminal() {
  SysopTerminal& t = Term();
  if (!t.attached) return;
  PaintSysopTerminal();
  UnregisterFd(t.inFd);
  t.inputOpen = false;
  t.attached = false;  // the bell no longer rings (OnTone)
}

}  // namespace host
