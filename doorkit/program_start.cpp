#include "doorkit/program_start.h"

#include "base/timers.h"
#include "comm/port.h"
#include "comm/uart_driver.h"
#include "console/ansi_emulator.h"
#include "doorkit/link/remote_link.h"
#include "doorkit/start_door.h"
#include "shell/comspec.h"
#include "shell/env_table.h"
#include "shell/swap_exec.h"

void RunSubsystemInitialisations() {
  // The serial library's base needs nothing: checked allocation is ready.
  InitPortLayer();  // null driver, empty registry, CloseAllPorts chained in
  // The FOSSIL driver keeps no state until it is installed.
  InitUartDriver();  // last, so its operations are in the table
  InitTimers();
  // The port operations need nothing beyond the port layer.
  InitEnvTable();
  InitComspec();
  shellLinkHooks = ShellLinkHooks{SuspendRemoteLink, ResumeRemoteLink};
  ResetParser();
  InitDoorKit();
}
