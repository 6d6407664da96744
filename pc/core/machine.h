// The emulated PC: one global machine, as the real PC is one; tests build a
// fresh one with ResetMachine.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pc/core/clock.h"
#include "pc/core/idle.h"
#include "pc/core/interrupts.h"
#include "pc/core/io_bus.h"
#include "pc/core/memory.h"
#include "pc/core/pic.h"

namespace pc {

class DosDrive;  // pc/dos/drive.h

enum class VideoAdapter { kVga, kEga, kCga, kMda };
enum class UartType { k8250B, k16450, k16550, k16550A };

// Everything the machine is built from. The host layer fills it from the
// VPC_ settings; tests set it directly.
struct MachineConfig {
  VideoAdapter video = VideoAdapter::kVga;
  uint8_t dosMajor = 6, dosMinor = 22;
  ClockSettings clock;
  // DOS's drive A: .. Z:; none = no such drive. The program's edge puts a
  // host folder on each drive its settings name, and the host root on C:.
  std::array<std::shared_ptr<DosDrive>, 26> drives{};
  // Host working directory the current directory of C: starts at, where C:
  // holds it (empty: the host's own working directory).
  std::string workingDirectory;
  std::string keyScript;  // VPC_KEYS
  UartType uartType = UartType::k16550A;
  std::array<bool, 8> uartPresent{true, true, true, true, false, false, false, false};
  bool uartPacing = true;  // bytes leave at the programmed speed
  bool fossil = false;
  // The host end of the machine's log (int 2Fh AX=DB01h, pc/dos): it gets
  // each line's bytes as the program gave them, and stamps, escapes and
  // writes them. Empty: the machine keeps no log and the lines are dropped.
  std::function<void(std::string_view line)> logLine;
};

// State a subsystem keeps in the machine. Each kind has one slot.
struct MachinePart {
  virtual ~MachinePart() = default;
};

struct Machine {
  Memory memory;
  MachineConfig config;
  bool interruptFlag = true;
  std::vector<IoDevice*> ports = std::vector<IoDevice*>(0x10000, nullptr);
  PicPair pic;

  // Clock.
  int64_t manualNs = 0;
  int64_t hostStartNs = 0;   // host steady clock at start (real mode)
  int64_t startLocalNs = 0;  // local time at machine start
  int64_t lastTickDay = 0;   // local day of the last tick sync, for the midnight flag

  // Idle detection.
  int pollsWithoutProgress = 0;
  // Hardware interrupts taken, and how many had been taken when the last idle
  // wait ended: an interrupt since then may have brought what the program
  // waits for, so the next idle point looks without waiting.
  uint64_t interruptsDelivered = 0;
  uint64_t interruptsAtLastIdle = 0;
  HostBridge* host = nullptr;
  bool delivering = false;

  // Run at every delivery point (host input waiting to enter a device...).
  std::vector<std::function<void()>> deliveryHooks;
  // Run at every idle point, before waiting (the key script feeder...).
  std::vector<std::function<void()>> idleHooks;
  // Earliest time an idle hook wants to be called again.
  std::vector<std::function<int64_t()>> deadlineSources;

  std::vector<std::unique_ptr<MachinePart>> parts;

  Machine() = default;
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;
};

// The machine is built on first use when no one built it before.
extern Machine* g_currentMachine;
Machine& BuildDefaultMachine();
inline Machine& TheMachine() {
  return g_currentMachine ? *g_currentMachine : BuildDefaultMachine();
}
bool MachineExists();
// Throws away the machine and builds a fresh one with the core devices
// (memory, vector table, PIC pair, clock). Subsystems install themselves on
// top (see pc/boot.h).
void ResetMachine(const MachineConfig& config = {});

// Typed slots for subsystem state.
size_t NextMachinePartSlot();
template <class T>
size_t MachinePartSlot() {
  static const size_t slot = NextMachinePartSlot();
  return slot;
}
template <class T>
T* FindMachinePart() {
  auto& parts = TheMachine().parts;
  size_t slot = MachinePartSlot<T>();
  return slot < parts.size() ? static_cast<T*>(parts[slot].get()) : nullptr;
}
template <class T>
T& InstallMachinePart(std::unique_ptr<T> part) {
  auto& parts = TheMachine().parts;
  size_t slot = MachinePartSlot<T>();
  if (parts.size() <= slot) parts.resize(slot + 1);
  parts[slot] = std::move(part);
  return *static_cast<T*>(parts[slot].get());
}
// The part, which must have been installed.
template <class T>
T& MachinePartOf() {
  return *FindMachinePart<T>();
}

}  // namespace pc
