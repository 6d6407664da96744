// What the host gives the runtime at the program's edge: a way to run a
// guarded region so that a host fault in it (a division by zero, a bad
// pointer, the stack running out) comes back as a run-time error, and the
// requests to stop. The host's side (signals and the jump back) lives in
// host/ (host/fault_trap.h, host/stop_signals.h). Without them, as when a
// test drives the runtime alone, a region runs as plain code and a fault is
// the host's to deal with.
#pragma once

namespace pc {

struct HostTraps {
  // Puts the traps in place for one run of a program, and takes them away.
  void (*install)();
  void (*remove)();
  // Runs body(context) so that a host fault in it returns here: false then,
  // with exitCode and errorAddr set by the trap.
  bool (*runLanding)(void (*body)(void*), void* context);
};

// nullptr: none.
void SetHostTraps(const HostTraps* traps);

// The host asks the program to end with this error level. Safe in a signal
// handler: it only notes the request, which the machine acts on at its next
// delivery point (stop_request.h).
void RequestStop(int level);

}  // namespace pc
