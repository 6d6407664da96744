#include "host/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/poller.h"

namespace host {

namespace {

// Alternate screen, wrap off, screen cleared.
constexpr char kEnterSequence[] = "\x1b[?1049h\x1b[?7l\x1b[0m\x1b[2J";
// Attributes reset, the terminal's own cursor shape, cursor shown, wrap on,
// normal screen.
constexpr char kLeaveSequence[] = "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?7h\x1b[?1049l";

// How long a write waits for a terminal that takes no more before giving up.
constexpr int kWriteStallMs = 1000;

constexpr int kPassOnSignals[] = {SIGQUIT, SIGSEGV, SIGBUS,  SIGFPE, SIGILL,
                                  SIGABRT, SIGHUP,  SIGTERM, SIGINT};
constexpr int kPassOnSignalCount = sizeof(kPassOnSignals) / sizeof(kPassOnSignals[0]);

volatile sig_atomic_t g_open = 0;
volatile sig_atomic_t g_repaint = 0;
// Lent to a host program: a stop and continue leave the terminal alone.
volatile sig_atomic_t g_suspended = 0;
int g_inFd = -1;
int g_outFd = -1;
struct termios g_saved;
struct termios g_raw;
LastWords g_lastWords = nullptr;
bool g_signalsInstalled = false;
struct sigaction g_savedPassOn[kPassOnSignalCount];
struct sigaction g_savedStop, g_savedContinue, g_savedResize;

void WriteRaw(const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(g_outFd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      // A terminal left non-blocking by someone else: wait until it takes more.
      pollfd ready{g_outFd, POLLOUT, 0};
      if (errno == EAGAIN && poll(&ready, 1, kWriteStallMs) > 0) continue;
      return;
    }
    data += n;
    size -= size_t(n);
  }
}

void EnterScreen() {
  tcsetattr(g_outFd, TCSAFLUSH, &g_raw);
  WriteRaw(kEnterSequence, sizeof(kEnterSequence) - 1);
}

void OnFatalSignal(int signal) {
  int savedErrno = errno;
  RestoreSysopTerminal();
  if (g_lastWords) g_lastWords();
  ::signal(signal, SIG_DFL);
  raise(signal);
  errno = savedErrno;
}

void OnStop(int) {
  int savedErrno = errno;
  // A terminal lent to a host program is as it was found already.
  if (!g_suspended) {
    bool wasOpen = g_open;
    RestoreSysopTerminal();
    g_open = wasOpen;  // taken up again on SIGCONT
  }
  ::signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
  errno = savedErrno;
}

void OnContinue(int) {
  int savedErrno = errno;
  if (g_open && !g_suspended) {
    EnterScreen();
    g_repaint = 1;
    WakeHostWait();
  }
  struct sigaction stop {};
  stop.sa_handler = OnStop;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, nullptr);
  errno = savedErrno;
}

// The repaint is done before the next wait; the wake ends a wait that began
// just after the signal instead of leaving the screen as it was until then.
void OnResize(int) {
  g_repaint = 1;
  WakeHostWait();
}

void Handle(int signal, void (*handler)(int), struct sigaction* saved) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, saved);
}

}  // namespace

bool OpenSysopTerminal(int inFd, int outFd) {
  if (tcgetattr(outFd, &g_saved) != 0) return false;
  g_inFd = inFd;
  g_outFd = outFd;
  g_raw = g_saved;
  g_raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  g_raw.c_oflag &= ~tcflag_t(OPOST);
  g_raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  g_raw.c_cflag &= ~tcflag_t(CSIZE | PARENB);
  g_raw.c_cflag |= CS8;
  g_raw.c_cc[VMIN] = 1;
  g_raw.c_cc[VTIME] = 0;
  EnterScreen();
  g_open = 1;
  return true;
}

void RestoreSysopTerminal() {
  if (!g_open) return;
  g_open = 0;
  bool suspended = g_suspended;
  g_suspended = 0;
  if (suspended) return;  // already as it was found
  WriteRaw(kLeaveSequence, sizeof(kLeaveSequence) - 1);
  tcsetattr(g_outFd, TCSADRAIN, &g_saved);
}

void SuspendSysopTerminal() {
  if (!g_open || g_suspended) return;
  WriteRaw(kLeaveSequence, sizeof(kLeaveSequence) - 1);
  tcsetattr(g_outFd, TCSADRAIN, &g_saved);
  g_suspended = 1;
}

void ResumeSysopTerminal() {
  if (!g_open || !g_suspended) return;
  g_suspended = 0;
  EnterScreen();
  g_repaint = 1;
}

bool SysopTerminalOpen() { return g_open; }

void WriteToTerminal(std::string_view bytes) {
  if (g_open && !g_suspended) WriteRaw(bytes.data(), bytes.size());
}

TerminalSize QueryTerminalSize() {
  struct winsize size {};
  if (g_outFd < 0 || ioctl(g_outFd, TIOCGWINSZ, &size) != 0) return {};
  return TerminalSize{size.ws_row, size.ws_col};
}

void InstallTerminalSignals() {
  if (g_signalsInstalled) return;
  g_signalsInstalled = true;
  for (int i = 0; i < kPassOnSignalCount; ++i) {
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(kPassOnSignals[i], &action, &g_savedPassOn[i]);
  }
  Handle(SIGTSTP, OnStop, &g_savedStop);
  PrepareHostWake();
  Handle(SIGCONT, OnContinue, &g_savedContinue);
  Handle(SIGWINCH, OnResize, &g_savedResize);
}

void RemoveTerminalSignals() {
  if (!g_signalsInstalled) return;
  g_signalsInstalled = false;
  // Only what is still ours goes back: a signal another part of the program
  // has taken since (the stop signals of a running program) stays with it.
  for (int i = 0; i < kPassOnSignalCount; ++i) {
    struct sigaction current {};
    sigaction(kPassOnSignals[i], nullptr, &current);
    if (current.sa_handler == OnFatalSignal)
      sigaction(kPassOnSignals[i], &g_savedPassOn[i], nullptr);
  }
  sigaction(SIGTSTP, &g_savedStop, nullptr);
  sigaction(SIGCONT, &g_savedContinue, nullptr);
  sigaction(SIGWINCH, &g_savedResize, nullptr);
}

bool TakeRepaintRequest() {
  if (!g_repaint) return false;
  g_repaint = 0;
  return true;
}

void SetLastWords(LastWords words) { g_lastWords = words; }

}  // namespace host
