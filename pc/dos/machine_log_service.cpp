#include "pc/dos/machine_log_service.h"

#include <algorithm>
#include <string>

#include "pc/core/machine.h"
#include "pc/core/memory.h"
#include "pc/dos/machine_multiplex.h"
#include "pc/dos/services.h"

namespace pc {

namespace {

constexpr uint8_t kInstalled = 0xFF;
constexpr uint16_t kServiceVersion = 0x0100;

void WriteLogLine(Regs& regs) {
  std::string line(std::min(regs.cx, kMostLogLineBytes), '\0');
  CopyFromMemory(regs.ds, regs.si, line.data(), uint32_t(line.size()));
  const std::function<void(std::string_view)>& hostEnd = TheMachine().config.logLine;
  if (hostEnd) hostEnd(line);
  SucceedCall(regs);
}

void LogService(Regs& regs) {
  switch (regs.al()) {
    case kMachineLogInstallationCheck:
      regs.set_al(kInstalled);
      regs.bx = kServiceVersion;
      return;
    case kMachineLogWriteLine:
      return WriteLogLine(regs);
    default:
      return FailCall(regs, kErrInvalidFunction);
  }
}

}  // namespace

void InstallMachineLogService() { ServeOnMultiplex(kMachineLogMultiplex, LogService); }

}  // namespace pc
