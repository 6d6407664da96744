// Interrupts without a CPU: the interrupt flag, the vector table and native
// handlers that C++ code installs into it.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "pc/core/current_part.h"
#include "pc/core/memory.h"
#include "pc/core/regs.h"

namespace pc {

using NativeHandler = std::function<void(Regs&)>;
// Work added to the delivery points: a plain function, as it may run after
// every port access.
using DeliveryHook = void (*)();
struct DeliveryHookEntry {
  DeliveryHook run;
  // Runs only where a hardware interrupt can be taken (a device raising
  // one, as the keyboard does): most port accesses are made with
  // interrupts off, and are spared the call.
  bool interruptsOnly;
};

// What the CPU keeps of interrupts.
struct CpuState {
  bool interruptFlag = true;
  // A hardware interrupt's handler runs: no other is taken until its IRET.
  bool delivering = false;
  // Hardware interrupts taken so far (the idle point looks at the count).
  uint64_t interruptsDelivered = 0;
  // Run at every delivery point (host input waiting to enter a device...).
  std::vector<DeliveryHookEntry> deliveryHooks;
  int hooksEverywhere = 0;  // of them, those not interruptsOnly
};
// The current machine's CPU.
inline CpuState& TheCpu() { return Current<CpuState>(); }

// Native stubs live in the ROM segment from here up, one byte each.
constexpr uint16_t kStubAreaStart = 0x1000;
constexpr uint16_t kStubAreaEnd = 0xE000;

struct NativeEntry {
  // On the heap, where rebinding the address does not move it: a routine
  // may rebind its own address while it runs.
  std::unique_ptr<NativeHandler> handler;
  std::string name;
};
// The native routines, by linear address of their stubs.
struct NativeTable {
  std::unordered_map<uint32_t, NativeEntry> entries;
  uint16_t nextStub = kStubAreaStart;
  // Routines running now (they nest: a handler calls INT 21h, a program
  // runs inside an exec). A handler rebound meanwhile may be one of them,
  // so it is kept until the outermost returns.
  int running = 0;
  std::vector<std::unique_ptr<NativeHandler>> retired;
  // The routine looked up last: an interrupt that comes again and again (a
  // UART's, once for every byte) is found without hashing. Entries are
  // never removed, so the pointer stays good.
  uint32_t lastAddress = UINT32_MAX;
  const NativeEntry* lastEntry = nullptr;
};
inline NativeTable& TheNatives() { return Current<NativeTable>(); }

// The vector table as the machine starts: every vector at one IRET in ROM,
// the hardware interrupts at a handler that acknowledges them.
void InstallVectorTable();

// The CPU's interrupt flag. Enabling is a delivery point: a pending IRQ is
// taken at once.
inline bool InterruptsEnabled() { return TheCpu().interruptFlag; }
inline void DisableInterrupts() { TheCpu().interruptFlag = false; }
void EnableInterrupts();
void SetInterruptFlag(bool enabled);
// True while a hardware interrupt's handler runs.
inline bool InInterruptHandler() { return TheCpu().delivering; }
// A hardware interrupt would be taken now: the flag is set and no handler
// runs (handlers do not nest here, so every one blocks all the others).
inline bool InterruptsCanBeTaken() {
  const CpuState& cpu = TheCpu();
  return cpu.interruptFlag && !cpu.delivering;
}

// "Save the flag, disable, restore the saved flag" for work that must not be
// interrupted.
class InterruptGuard {
 public:
  InterruptGuard() : saved_(InterruptsEnabled()) { DisableInterrupts(); }
  // Restoring the flag is a delivery point, where the program may end (the
  // host asked it to stop): the end unwinds from here.
  ~InterruptGuard() noexcept(false) { SetInterruptFlag(saved_); }
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

 private:
  bool saved_;
};

// Vector table at 0000:0000.
FarPtr GetVector(uint8_t number);
void SetVector(uint8_t number, FarPtr handler);

// A native routine gets a one-byte stub (an IRET) in the ROM segment; the
// returned address goes into the vector table like any other handler.
FarPtr AllocateNativeStub(NativeHandler handler, std::string name = {});
// Binds a native routine to a chosen address (for drivers whose segment is
// looked at, such as an expanded-memory manager's header).
void BindNative(FarPtr at, NativeHandler handler, std::string name = {});
bool IsNative(FarPtr at);

// INT n: dispatches through the vector table. A vector that points at no
// native routine behaves as a bare IRET.
void CallInterrupt(uint8_t number, Regs& regs);
// Far call or chaining to a saved vector.
void CallFar(FarPtr target, Regs& regs);

// Convenience: INT 21h.
inline void MsDos(Regs& regs) { CallInterrupt(0x21, regs); }

// A delivery point: host events are taken in and, where interrupts can be
// taken, the due device events run one at a time, each followed by the
// interrupts it raised. Where they cannot (the flag clear, inside a
// handler), due events wait, and the machine's time with them: a handler
// reading its UART never pulls in characters that came after its own.
// Inline: one follows every port access, and most of those are made with
// interrupts off, where only the hooks that run everywhere have anything to
// do (usually there are none).
void RunDeliveryPoint();
inline void DeliveryPoint() {
  const CpuState& cpu = TheCpu();
  if ((cpu.interruptFlag && !cpu.delivering) || cpu.hooksEverywhere != 0) RunDeliveryPoint();
}
// Adds work to every delivery point.
void AddDeliveryHook(DeliveryHook hook);
// Adds work to the delivery points where a hardware interrupt can be taken,
// in the same order as the others.
void AddInterruptDeliveryHook(DeliveryHook hook);

// While the program idles: the events that may run ahead of the clock (see
// Scheduler::aheadIds) run now, up to limitNs, one at a time at their own
// machine time with the interrupts they raise taken in between, as the
// delivery point runs due events; the machine's time stands at the last.
void RunAheadUntil(int64_t limitNs);

}  // namespace pc
