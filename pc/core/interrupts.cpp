#include "pc/core/interrupts.h"

#include <unordered_map>

#include "pc/core/machine.h"
#include "pc/core/scheduler.h"

namespace pc {

namespace {

constexpr uint8_t kIretOpcode = 0xCF;
// Native stubs live in the ROM segment from here up, one byte each.
constexpr uint16_t kStubAreaStart = 0x1000;
constexpr uint16_t kStubAreaEnd = 0xE000;

struct NativeEntry {
  NativeHandler handler;
  std::string name;
};

struct NativeTable : MachinePart {
  std::unordered_map<uint32_t, NativeEntry> entries;
  uint16_t nextStub = kStubAreaStart;
};

NativeTable& Natives() {
  NativeTable* t = FindMachinePart<NativeTable>();
  if (!t) t = &InstallMachinePart(std::make_unique<NativeTable>());
  return *t;
}

// IRET puts the interrupted flags back, also when a handler ends the program
// from inside and the stack unwinds through it.
struct InterruptFrame {
  Machine& m;
  bool savedFlag;
  bool savedDelivering;
  InterruptFrame(Machine& machine, bool delivering)
      : m(machine), savedFlag(machine.interruptFlag), savedDelivering(machine.delivering) {
    m.interruptFlag = false;
    if (delivering) m.delivering = true;
  }
  ~InterruptFrame() {
    m.interruptFlag = savedFlag;
    m.delivering = savedDelivering;
  }
  InterruptFrame(const InterruptFrame&) = delete;
  InterruptFrame& operator=(const InterruptFrame&) = delete;
};

void DeliverPendingIrqs(Machine& m) {
  while (m.interruptFlag) {
    int vector = m.pic.Acknowledge();
    if (vector < 0) return;
    // The CPU clears IF when it takes an interrupt; IRET sets it again.
    InterruptFrame frame(m, /*delivering=*/true);
    ++m.interruptsDelivered;
    Regs regs;
    regs.flags = kFlagInterrupt;
    CallFar(GetVector(uint8_t(vector)), regs);
  }
}

// The BIOS's handler for a hardware interrupt nobody claimed: acknowledge it
// so the controller does not stay blocked.
void UnclaimedIrq(uint8_t vector) {
  if (vector >= 0x70) OutPort(kPicSlaveCommand, 0x20);
  OutPort(kPicMasterCommand, 0x20);
}

}  // namespace

void InstallCoreDevices(Machine& m) {
  AttachIo(kPicMasterCommand, 2, &m.pic);
  AttachIo(kPicSlaveCommand, 2, &m.pic);
  // Every vector starts at one IRET in ROM, as an empty handler.
  constexpr uint16_t kDummyIret = 0xFF53;  // where the PC BIOS keeps its IRET
  m.memory.bytes[Linear(kRomSegment, kDummyIret)] = kIretOpcode;
  for (int n = 0; n < 256; ++n) SetVector(uint8_t(n), FarPtr{kRomSegment, kDummyIret});
  for (int irq = 0; irq < 16; ++irq) {
    uint8_t vector = uint8_t(irq < 8 ? 0x08 + irq : 0x70 + irq - 8);
    SetVector(vector,
              AllocateNativeStub([vector](Regs&) { UnclaimedIrq(vector); }, "unclaimed IRQ"));
  }
}

bool InterruptsEnabled() { return TheMachine().interruptFlag; }
void DisableInterrupts() { TheMachine().interruptFlag = false; }
void EnableInterrupts() { SetInterruptFlag(true); }
void SetInterruptFlag(bool enabled) {
  Machine& m = TheMachine();
  bool was = m.interruptFlag;
  m.interruptFlag = enabled;
  if (enabled && !was) DeliveryPoint();
}

FarPtr GetVector(uint8_t number) { return PeekFarPtr(0, uint16_t(number * 4)); }
void SetVector(uint8_t number, FarPtr handler) { PokeFarPtr(0, uint16_t(number * 4), handler); }

FarPtr AllocateNativeStub(NativeHandler handler, std::string name) {
  NativeTable& t = Natives();
  if (t.nextStub >= kStubAreaEnd) return FarPtr{};  // out of stubs: a null handler
  FarPtr at{kRomSegment, t.nextStub++};
  BindNative(at, std::move(handler), std::move(name));
  return at;
}

void BindNative(FarPtr at, NativeHandler handler, std::string name) {
  uint32_t a = Linear(at);
  TheMachine().memory.bytes[a] = kIretOpcode;
  Natives().entries[a] = NativeEntry{std::move(handler), std::move(name)};
}

void UnbindNative(FarPtr at) { Natives().entries.erase(Linear(at)); }

bool IsNative(FarPtr at) { return Natives().entries.count(Linear(at)) != 0; }

void CallFar(FarPtr target, Regs& regs) {
  NativeTable& t = Natives();
  auto it = t.entries.find(Linear(target));
  if (it == t.entries.end()) return;  // a bare IRET or RETF
  // Copy: the handler may rebind its own address.
  NativeHandler h = it->second.handler;
  h(regs);
}

void CallInterrupt(uint8_t number, Regs& regs) {
  Machine& m = TheMachine();
  bool saved = m.interruptFlag;
  {
    // INT clears IF for the handler; IRET restores the caller's flag.
    InterruptFrame frame(m, /*delivering=*/false);
    CallFar(GetVector(number), regs);
  }
  if (saved && !m.delivering) DeliveryPoint();
}

void DeliveryPoint() {
  Machine& m = TheMachine();
  // Events that fell due while the host was away are run one at a time, with
  // the interrupts they raise taken in between, as the CPU would have taken
  // them while the time passed: a UART without a FIFO keeps up.
  while (RunNextDueEvent()) {
    if (m.interruptFlag && !m.delivering) DeliverPendingIrqs(m);
  }
  for (size_t i = 0; i < m.deliveryHooks.size(); ++i) m.deliveryHooks[i]();
  if (m.interruptFlag && !m.delivering) DeliverPendingIrqs(m);
}

}  // namespace pc
