#include "pc/core/interrupts.h"

#include "pc/core/io_bus.h"
#include "pc/core/pic.h"
#include "pc/core/scheduler.h"

namespace pc {

namespace {

constexpr uint8_t kIretOpcode = 0xCF;
constexpr uint16_t kDummyIret = 0xFF53;  // where the PC BIOS keeps its IRET
constexpr uint8_t kMasterVectorBase = 0x08;
constexpr uint8_t kSlaveVectorBase = 0x70;
constexpr int kIrqsPerPic = 8;
constexpr int kVectors = 256;
constexpr uint32_t kBytesPerVector = 4;  // offset, then segment
constexpr uint8_t kNonSpecificEoi = 0x20;

// IRET puts the interrupted flags back, also when a handler ends the program
// from inside and the stack unwinds through it.
struct InterruptFrame {
  CpuState& cpu;
  bool savedFlag;
  bool savedDelivering;
  InterruptFrame(CpuState& state, bool delivering)
      : cpu(state), savedFlag(state.interruptFlag), savedDelivering(state.delivering) {
    cpu.interruptFlag = false;
    if (delivering) cpu.delivering = true;
  }
  ~InterruptFrame() {
    cpu.interruptFlag = savedFlag;
    cpu.delivering = savedDelivering;
  }
  InterruptFrame(const InterruptFrame&) = delete;
  InterruptFrame& operator=(const InterruptFrame&) = delete;
};

// The CPU's own fetch of a vector from the table at 0000:0000: no read of
// the program's, so no watch of memory hears of it.
FarPtr FetchVector(uint8_t number) {
  const uint8_t* entry = MemoryAt(uint32_t(number) * kBytesPerVector);
  return FarPtr{uint16_t(entry[2] | entry[3] << 8), uint16_t(entry[0] | entry[1] << 8)};
}

// The CPU takes an interrupt while the controllers' output is raised and
// its flag allows.
void DeliverPendingIrqs(CpuState& cpu) {
  PicPair& pic = ThePicPair();
  while (cpu.interruptFlag && pic.output()) {
    int vector = pic.Acknowledge();
    if (vector < 0) return;
    // The CPU clears IF when it takes an interrupt; IRET sets it again.
    InterruptFrame frame(cpu, /*delivering=*/true);
    ++cpu.interruptsDelivered;
    Regs regs;
    regs.flags = kFlagInterrupt;
    CallFar(FetchVector(uint8_t(vector)), regs);
  }
}

// Counts a native routine as running for its extent, also when the program
// ends from inside it; the handlers rebound meanwhile go with the last.
class RunningNative {
 public:
  explicit RunningNative(NativeTable& table) : table_(table) { ++table_.running; }
  ~RunningNative() {
    if (--table_.running == 0) table_.retired.clear();
  }
  RunningNative(const RunningNative&) = delete;
  RunningNative& operator=(const RunningNative&) = delete;

 private:
  NativeTable& table_;
};

// The BIOS's handler for a hardware interrupt nobody claimed: acknowledge it
// so the controller does not stay blocked.
void UnclaimedIrq(uint8_t vector) {
  if (vector >= kSlaveVectorBase) OutPort(kPicSlaveCommand, kNonSpecificEoi);
  OutPort(kPicMasterCommand, kNonSpecificEoi);
}

}  // namespace

void InstallVectorTable() {
  // Every vector starts at one IRET in ROM, as an empty handler.
  *MemoryAt(Linear(kRomSegment, kDummyIret)) = kIretOpcode;
  for (int n = 0; n < kVectors; ++n) SetVector(uint8_t(n), FarPtr{kRomSegment, kDummyIret});
  for (int irq = 0; irq < 2 * kIrqsPerPic; ++irq) {
    uint8_t vector =
        uint8_t(irq < kIrqsPerPic ? kMasterVectorBase + irq : kSlaveVectorBase + irq - kIrqsPerPic);
    SetVector(vector,
              AllocateNativeStub([vector](Regs&) { UnclaimedIrq(vector); }, "unclaimed IRQ"));
  }
}

void EnableInterrupts() { SetInterruptFlag(true); }
void SetInterruptFlag(bool enabled) {
  CpuState& cpu = TheCpu();
  bool was = cpu.interruptFlag;
  cpu.interruptFlag = enabled;
  if (enabled && !was) DeliveryPoint();
}

FarPtr GetVector(uint8_t number) { return PeekFarPtr(0, uint16_t(number * kBytesPerVector)); }
void SetVector(uint8_t number, FarPtr handler) {
  PokeFarPtr(0, uint16_t(number * kBytesPerVector), handler);
}

FarPtr AllocateNativeStub(NativeHandler handler, std::string name) {
  NativeTable& t = TheNatives();
  if (t.nextStub >= kStubAreaEnd) return FarPtr{};  // out of stubs: a null handler
  FarPtr at{kRomSegment, t.nextStub++};
  BindNative(at, std::move(handler), std::move(name));
  return at;
}

void BindNative(FarPtr at, NativeHandler handler, std::string name) {
  uint32_t a = Linear(at);
  *MemoryAt(a) = kIretOpcode;
  NativeTable& t = TheNatives();
  NativeEntry& entry = t.entries[a];
  if (entry.handler && t.running > 0) t.retired.push_back(std::move(entry.handler));
  entry.handler = std::make_unique<NativeHandler>(std::move(handler));
  entry.name = std::move(name);
}

bool IsNative(FarPtr at) { return TheNatives().entries.count(Linear(at)) != 0; }

void CallFar(FarPtr target, Regs& regs) {
  NativeTable& t = TheNatives();
  uint32_t a = Linear(target);
  if (a != t.lastAddress) {
    auto it = t.entries.find(a);
    if (it == t.entries.end()) return;  // a bare IRET or RETF
    t.lastAddress = a;
    t.lastEntry = &it->second;
  }
  RunningNative running(t);
  (*t.lastEntry->handler)(regs);
}

void CallInterrupt(uint8_t number, Regs& regs) {
  CpuState& cpu = TheCpu();
  bool saved = cpu.interruptFlag;
  {
    // INT clears IF for the handler; IRET restores the caller's flag.
    InterruptFrame frame(cpu, /*delivering=*/false);
    CallFar(GetVector(number), regs);
  }
  if (saved && !cpu.delivering) DeliveryPoint();
}

void RunDeliveryPoint() {
  CpuState& cpu = TheCpu();
  // Events that fell due while the host was away are run one at a time, with
  // the interrupts they raise taken in between, as the CPU would have taken
  // them while the time passed: a UART without a FIFO keeps up. Only where
  // those interrupts can be taken; elsewhere the program's time has not yet
  // come to them.
  while (InterruptsCanBeTaken() && RunNextDueEvent()) DeliverPendingIrqs(cpu);
  for (size_t i = 0; i < cpu.deliveryHooks.size(); ++i) {
    const DeliveryHookEntry& hook = cpu.deliveryHooks[i];
    if (!hook.interruptsOnly || InterruptsCanBeTaken()) hook.run();
  }
  if (InterruptsCanBeTaken()) DeliverPendingIrqs(cpu);
}

void RunAheadUntil(int64_t limitNs) {
  CpuState& cpu = TheCpu();
  while (InterruptsCanBeTaken() && RunNextEventAhead(limitNs)) DeliverPendingIrqs(cpu);
}

void AddDeliveryHook(DeliveryHook hook) {
  CpuState& cpu = TheCpu();
  cpu.deliveryHooks.push_back({hook, false});
  ++cpu.hooksEverywhere;
}

void AddInterruptDeliveryHook(DeliveryHook hook) { TheCpu().deliveryHooks.push_back({hook, true}); }

}  // namespace pc
