#include "comm/comm_init.h"

#include "base/timers.h"
#include "comm/fossil_driver.h"
#include "comm/port.h"
#include "comm/port_waits.h"
#include "comm/uart_driver.h"

void InitCommLibrary() {
  InitPortLayer();
  InstallFossilDriver();
  InitUartDriver();
  InitTimers();
  receiveEchoHook = IgnoreReceivedByte;
}
