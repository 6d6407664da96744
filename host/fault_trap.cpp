#include "host/fault_trap.h"

#include <pthread.h>
#include <signal.h>
#include <ucontext.h>

#include <cstdint>

#include "pc/runtime/exit.h"

namespace host {

namespace {

constexpr size_t kAltStackBytes = 64 * 1024;
// A fault this close to the stack pointer, or to the stack's lowest address,
// is the stack running out rather than a stray pointer.
constexpr uintptr_t kStackOverflowReach = 64 * 1024;
constexpr int kFaultSignals[] = {SIGFPE, SIGSEGV, SIGBUS};
constexpr int kFaultSignalCount = sizeof(kFaultSignals) / sizeof(kFaultSignals[0]);

alignas(16) uint8_t g_altStack[kAltStackBytes];
stack_t g_savedAltStack;
struct sigaction g_savedActions[kFaultSignalCount];
bool g_installed = false;
FaultLanding* g_landing = nullptr;
uintptr_t g_stackLow = 0;

uintptr_t InterruptedStackPointer(const void* context) {
  const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return uintptr_t(uc->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
  return uintptr_t(uc->uc_mcontext.sp);
#else
  (void)uc;
  return 0;
#endif
}

const void* InterruptedCodeAddress(const void* context) {
  const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return reinterpret_cast<const void*>(uc->uc_mcontext.pc);
#else
  (void)uc;
  return nullptr;
#endif
}

bool Near(uintptr_t address, uintptr_t mark) {
  return mark != 0 && address + kStackOverflowReach >= mark &&
         address <= mark + kStackOverflowReach;
}

int FaultErrorNumber(int signal, const siginfo_t* info, const void* context) {
  if (signal == SIGFPE) {
    switch (info->si_code) {
      case FPE_FLTOVF:
        return pc::kErrorFloatOverflow;
      case FPE_FLTUND:
        return pc::kErrorFloatUnderflow;
      case FPE_FLTINV:
      case FPE_FLTSUB:
        return pc::kErrorInvalidFloatOperation;
      default:  // integer division, float division by zero
        return pc::kErrorDivisionByZero;
    }
  }
  if (signal == SIGSEGV) {
    uintptr_t address = uintptr_t(info->si_addr);
    if (Near(address, InterruptedStackPointer(context)) || Near(address, g_stackLow)) {
      return pc::kErrorStackOverflow;
    }
  }
  return pc::kErrorInvalidPointer;
}

void PassOn(int signal) {
  for (int i = 0; i < kFaultSignalCount; ++i) {
    if (kFaultSignals[i] == signal) sigaction(signal, &g_savedActions[i], nullptr);
  }
  raise(signal);
}

void OnFault(int signal, siginfo_t* info, void* context) {
  FaultLanding* landing = g_landing;
  if (landing == nullptr) {
    // Nowhere to go: what was there before us deals with it, as if we were
    // not here (the fault repeats when this returns).
    PassOn(signal);
    return;
  }
  // A second fault before the next guarded region is passed on.
  g_landing = nullptr;
  pc::exitCode = FaultErrorNumber(signal, info, context);
  pc::errorAddr = pc::CodeAddressOf(InterruptedCodeAddress(context));
  siglongjmp(landing->point, 1);
}

void NoteStackLimit() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
  void* low = nullptr;
  size_t size = 0;
  if (pthread_attr_getstack(&attr, &low, &size) == 0) g_stackLow = uintptr_t(low);
  pthread_attr_destroy(&attr);
}

}  // namespace

FaultLanding* SetFaultLanding(FaultLanding* landing) {
  FaultLanding* previous = g_landing;
  g_landing = landing;
  return previous;
}

void InstallFaultTrap() {
  if (g_installed) return;
  NoteStackLimit();
  stack_t alt{};
  alt.ss_sp = g_altStack;
  alt.ss_size = kAltStackBytes;
  sigaltstack(&alt, &g_savedAltStack);
  struct sigaction action {};
  action.sa_sigaction = OnFault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kFaultSignalCount; ++i)
    sigaction(kFaultSignals[i], &action, &g_savedActions[i]);
  g_installed = true;
}

bool RunWithFaultLanding(void (*body)(void*), void* context) {
  FaultLanding landing;
  FaultLanding* outer = SetFaultLanding(&landing);
  if (sigsetjmp(landing.point, 1) == 0) {
    body(context);
    SetFaultLanding(outer);
    return true;
  }
  SetFaultLanding(outer);
  return false;
}

void RemoveFaultTrap() {
  if (!g_installed) return;
  for (int i = 0; i < kFaultSignalCount; ++i)
    sigaction(kFaultSignals[i], &g_savedActions[i], nullptr);
  sigaltstack(&g_savedAltStack, nullptr);
  g_landing = nullptr;
  g_installed = false;
}

}  // namespace host
