#include "pc/runtime/io_result.h"

#include "pc/runtime/exit.h"

namespace pc {

namespace {
int g_ioError = 0;
}

bool ioChecks = true;

int IoResult() {
  int code = g_ioError;
  g_ioError = 0;
  return code;
}

bool IoErrorPending() { return g_ioError != 0; }

void SetIoError(int code) {
  if (code != 0) g_ioError = code;
}

void EndIo(const void* caller) {
  if (!ioChecks || g_ioError == 0) return;
  int code = g_ioError;
  g_ioError = 0;
  RunErrorAt(code, CodeAddressOf(caller));
}

}  // namespace pc
