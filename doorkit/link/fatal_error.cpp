#include "doorkit/link/fatal_error.h"

#include <string>

#include "doorkit/output/standard_output.h"
#include "doorkit/visit_log.h"
#include "pc/runtime/exit.h"

void FatalError(const PString& message, uint8_t code) {
  LogError(message.str() + " Error code: " + std::to_string(code));
  NoteEndReason(message.view());
  WriteStandardOutputLine("\r\n" + message.str() + "\a");
  WriteStandardOutputLine("Error code: " + std::to_string(code));
  pc::Halt(code);
}
