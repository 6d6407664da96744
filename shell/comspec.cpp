#include "shell/comspec.h"

#include <string_view>

#include "shell/env_table.h"
#include "shell/program_search.h"

PString comspecPath;
PString comspecArgs;

namespace {

constexpr std::string_view kSeparators = ";,=+/\"[]|<> \t";
constexpr std::string_view kDefaultInterpreter = "COMMAND.COM";
constexpr size_t kMaxComspecArgsChars = 128;

std::string_view SkipBlanks(std::string_view text) {
  while (!text.empty() && IsShellBlank(text.front())) text.remove_prefix(1);
  return text;
}

}  // namespace

bool IsShellSeparator(char c) { return kSeparators.find(c) != std::string_view::npos; }
bool IsShellBlank(char c) { return c == ' ' || c == '\t'; }

void InitComspec() {
  comspecPath = PString();
  comspecArgs = PString();
}

void ResolveComspec() {
  if (!comspecPath.empty()) return;
  PString comspec = GetEnvVar("COMSPEC");
  comspecArgs = PString();
  int16_t found = kNoProgram;
  if (!comspec.empty()) {
    std::string_view text = SkipBlanks(comspec.view());
    size_t cut = 0;
    while (cut < text.size() && !IsShellSeparator(text[cut])) ++cut;
    std::string_view args = SkipBlanks(text.substr(cut).substr(0, kMaxComspecArgsChars));
    if (!args.empty()) {
      comspecArgs = PString(args);
      comspecArgs += ' ';
    }
    comspecPath = PString(text.substr(0, cut));
    found = FindProgram(comspecPath);
  }
  if (found <= kNoProgram) {
    comspecPath = PString(kDefaultInterpreter);
    comspecArgs = PString();
    if (FindProgram(comspecPath) <= kNoProgram) comspecPath = PString();
  }
}
