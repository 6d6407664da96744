#include "pc/dos/machine_file_services.h"

#include <string>

#include "pc/dos/dos_state.h"
#include "pc/dos/drive_names.h"
#include "pc/dos/machine_multiplex.h"
#include "pc/dos/services.h"

namespace pc {

namespace {

constexpr uint8_t kInstalled = 0xFF;
constexpr uint16_t kServicesVersion = 0x0100;

void ReplaceFile(Regs& regs) {
  std::string from, to;
  if (!NameAt(regs, regs.ds, regs.dx, &from) || !NameAt(regs, regs.es, regs.di, &to)) return;
  ResolvedPath source;
  DosError e = ExistingFile(from, &source);
  if (e != kErrNone) return FailCall(regs, e);
  if (source.entry.kind != EntryKind::kFile) return FailCall(regs, kErrAccessDenied);
  ResolvedPath target = ResolveDosPath(to);
  if (target.error != kErrNone) return FailCall(regs, target.error);
  if (!target.endsInName || target.lastHasWildcard) return FailCall(regs, kErrPathNotFound);
  if (target.drive != source.drive) return FailCall(regs, kErrNotSameDevice);
  // The old file goes as a deleted one would: never a folder, a device, a
  // read-only file or one that a DOS open holds.
  if (target.exists) {
    if (target.entry.kind != EntryKind::kFile) return FailCall(regs, kErrAccessDenied);
    if (target.onDrive->ReadOnly(target.components, target.entry))
      return FailCall(regs, kErrAccessDenied);
    if (RefuseFileInUse(regs, target)) return;
  }
  if (RefuseFileInUse(regs, source)) return;
  e = source.onDrive->Replace(source.components, target.components);
  if (e != kErrNone) return FailCall(regs, e);
  SucceedCall(regs);
}

void FileServices(Regs& regs) {
  switch (regs.al()) {
    case kMachineInstallationCheck:
      regs.set_al(kInstalled);
      regs.bx = kServicesVersion;
      return;
    case kMachineReplaceFile:
      return ReplaceFile(regs);
    default:
      return FailCall(regs, kErrInvalidFunction);
  }
}

}  // namespace

void InstallMachineFileServices() { ServeOnMultiplex(kMachineServicesMultiplex, FileServices); }

}  // namespace pc
