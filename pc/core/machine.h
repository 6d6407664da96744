// The emulated PC: one global machine, as the real PC is one; tests build a
// fresh one with ResetMachine. The machine is its parts, each of which keeps
// its own state and is reached through its own header.
#pragma once
#include <array>
#include <cstdint>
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
#include "pc/core/scheduler.h"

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
  // Expanded memory on int 67h and extended memory through int 2Fh AX=4310h
  // (pc/xmem), in KB; 0: no such driver. Their bytes live in host memory,
  // taken only as a program writes them.
  uint32_t expandedMemoryKb = 4096;   // VPC_EMS
  uint32_t extendedMemoryKb = 16384;  // VPC_XMS
  // The host end of the machine's log (int 2Fh AX=DB01h, pc/dos): it gets
  // each line's bytes as the program gave them, and stamps, escapes and
  // writes them. Empty: the machine keeps no log and the lines are dropped.
  std::function<void(std::string_view line)> logLine;
};

// State a subsystem above the core keeps in the machine. Each kind has one
// slot.
struct MachinePart {
  virtual ~MachinePart() = default;
};

struct Machine {
  MachineConfig config;
  Memory memory;
  CpuState cpu;
  NativeTable natives;
  IoBus io;
  PicPair pic;
  ClockState clock;
  Scheduler scheduler;
  IdleState idle;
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
