// SET, PATH and PROMPT: the interpreter's environment.
#include "pc/command/dos_calls.h"
#include "pc/command/environment.h"
#include "pc/command/shell.h"
#include "pc/command/text.h"

namespace pc::command {

namespace {

void Set(Shell& shell, std::string_view name, std::string_view value) {
  if (!SetVariable(shell, name, value)) Out(kOutOfEnvironment);
}

}  // namespace

void RunSet(Shell& shell, std::string_view args) {
  args = Trim(args);
  if (args.empty()) {
    for (const std::string& s : ReadEnvironment(shell.environment)) Out(s + "\r\n");
    return;
  }
  size_t equals = args.find('=');
  if (equals == std::string_view::npos || Trim(args.substr(0, equals)).empty()) {
    return Out(kSyntaxError);
  }
  Set(shell, Trim(args.substr(0, equals)), args.substr(equals + 1));
}

void RunPath(Shell& shell, std::string_view args) {
  args = Trim(args);
  if (!args.empty() && (args[0] == '=')) args = Trim(args.substr(1));
  if (args.empty()) {
    std::optional<std::string> path = GetVariable(shell, "PATH");
    return Out(path ? "PATH=" + *path + "\r\n" : std::string("No Path\r\n"));
  }
  // "PATH ;" clears the search path.
  Set(shell, "PATH", args == ";" ? std::string_view() : args);
}

void RunPrompt(Shell& shell, std::string_view args) {
  args = TrimLeft(args);
  if (!args.empty() && args[0] == '=') args.remove_prefix(1);
  Set(shell, "PROMPT", Trim(args));
}

}  // namespace pc::command
