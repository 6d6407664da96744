// The command line's switches over fuzzed command tails. Checked: the door
// either goes on or ends with level 0 (help), 1 or 2, and a node is a digit.
#include "doorkit/bbs/command_line.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "doorkit/session.h"
#include "host/drive_host_folder.h"
#include "pc/boot.h"
#include "pc/crt/console.h"
#include "pc/dos/dos.h"
#include "pc/runtime/exit.h"
#include "pc/runtime/program_args.h"

namespace {
// DOS keeps at most 126 bytes of command tail.
constexpr size_t kMaxTailBytes = 126;
constexpr uint8_t kHighestNode = 9;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool booted = false;
  if (!booted) {
    pc::MachineConfig config;
    host::PutHostRootOnDriveC(config);
    config.clock.mode = pc::ClockMode::kManual;
    pc::BootMachine(config);
    booted = true;
  }
  std::string tail(reinterpret_cast<const char*>(data), std::min(size, kMaxTailBytes));
  std::vector<std::string> program{"C:\\DOOR.EXE"};
  for (const std::string& arg : pc::SplitCommandTail(tail)) program.push_back(arg);
  pc::LoadProgram(program, {"PCEXPRESS=/nonexistent"});
  pc::InitConsoleRuntime();
  ResetDoorSession();
  try {
    ParseCommandLine();
  } catch (const pc::HaltUnwind&) {
    if (pc::exitCode < 0 || pc::exitCode > kBadNodeValue) std::abort();
  }
  if (DoorSession.nodeNumber > kHighestNode) std::abort();
  pc::consoleViaBios = false;
  return 0;
}
