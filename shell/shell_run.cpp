#include "shell/shell_run.h"

#include <cstring>

#include "base/heap.h"
#include "shell/comspec.h"
#include "shell/env_table.h"
#include "shell/program_search.h"
#include "shell/swap_exec_results.h"

namespace {

constexpr std::string_view kBatchSwitch = "/c ";
// The DOS environment's limit, and so the block's.
constexpr uint32_t kMaxEnvironmentBytes = 32768;

// False when there is no memory; no block (and true) when there is nothing
// to copy.
bool BuildEnvironmentBlock(ShellRun& run) {
  if (!envTable.exists) return true;
  uint32_t characters = 0;
  uint32_t bytes = 1;
  for (uint16_t i = 0; i < envTable.count; ++i) {
    PString entry = EnvEntry(i);
    if (entry.empty()) continue;
    characters += entry.size();
    bytes += entry.size() + 1;
  }
  if (characters == 0) return true;
  if (bytes > kMaxEnvironmentBytes) return false;
  uint8_t* block = nullptr;
  if (!AllocChecked(block, uint16_t(bytes))) return false;
  uint32_t at = 0;
  for (uint16_t i = 0; i < envTable.count; ++i) {
    PString entry = EnvEntry(i);
    if (entry.empty()) continue;
    std::memcpy(block + at, entry.data(), entry.size());
    at += entry.size();
    block[at++] = 0;
  }
  block[at] = 0;
  run.environment = block;
  run.environmentBytes = uint16_t(bytes);
  return true;
}

}  // namespace

uint16_t PrepareShellRun(const PString& program, std::string args, bool passEnvironment,
                         ShellRun& run) {
  run = ShellRun{};
  ResolveComspec();
  run.program = program;
  int16_t kind = FindProgram(run.program);
  if (kind <= kNoProgram) return uint16_t(kSwapProgramNotFound - kind);
  run.kind = kind;
  if (kind == kBatchFile || kind == kCommandInterpreter) {
    if (comspecPath.empty()) return kSwapNoInterpreter;
    std::string wrapped(comspecArgs.view());
    if (kind == kBatchFile) {
      wrapped += kBatchSwitch;
      wrapped += run.program.view();
      wrapped += ' ';
    }
    args = wrapped + args;
    run.program = comspecPath;
  }
  size_t redirection = args.find_first_of("<>");
  if (redirection != std::string::npos) {
    PString text(args);
    // A text too long for a PString cannot be a command tail either.
    if (args.size() > kPStringCapacity) return kSwapCommandTooLong;
    if (!ParseRedirections(text, redirection, run.redirections)) {
      FreeShellRun(run);
      return kSwapBadRedirection;
    }
    args = text.str();
  }
  if (args.size() > kMaxCommandTailChars) {
    FreeShellRun(run);
    return kSwapCommandTooLong;
  }
  run.args = std::move(args);
  if (passEnvironment && !BuildEnvironmentBlock(run)) {
    FreeShellRun(run);
    return kSwapNoEnvironmentMemory;
  }
  return 0;
}

void FreeShellRun(ShellRun& run) {
  if (run.environment) FreeChecked(run.environment, run.environmentBytes);
  run.environmentBytes = 0;
  FreeRedirectionNames(run.redirections);
}
