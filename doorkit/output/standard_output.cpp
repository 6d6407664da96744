// Standard output is bound to the local console: plain writes show on the
// local screen only and never reach the caller.
#include "doorkit/output/standard_output.h"

#include "pc/crt/console.h"

void WriteStandardOutputLine(std::string_view text) {
  pc::ConsoleWrite(text);
  pc::ConsoleWrite("\r\n");
}
