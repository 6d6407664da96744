// A command line taken apart: the commands of a pipe, each with its
// redirections, and a command's name from its parameters.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace pc::command {

struct Redirections {
  std::string input;   // "<"
  std::string output;  // ">" or ">>"
  bool append = false;
  bool bad = false;  // a redirection without a file name
};

struct PipeStage {
  std::string command;
  Redirections redirections;
};

// The stages of a line divided at "|", redirections taken out of each.
std::vector<PipeStage> ParseLine(std::string_view line);

struct CommandWord {
  std::string name;  // as typed
  std::string rest;  // what follows it, the dividing blank kept
};
// The command's name: it ends at a blank or at a character that cannot be
// in a name ("/", "=", ",", ";", "+"), or for an internal command at "."
// or "\" ("CD\", "ECHO.").
CommandWord SplitCommandWord(std::string_view command);

}  // namespace pc::command
