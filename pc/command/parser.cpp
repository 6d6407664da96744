#include "pc/command/parser.h"

#include "pc/command/shell.h"
#include "pc/command/text.h"

namespace pc::command {

namespace {

bool EndsName(char c) {
  return IsBlank(c) || c == '/' || c == '=' || c == ',' || c == ';' || c == '+' || c == '"';
}

// The file name after a redirection sign, from position i on.
std::string TakeFileName(std::string_view line, size_t& i) {
  while (i < line.size() && IsBlank(line[i])) ++i;
  std::string name;
  while (i < line.size() && !IsBlank(line[i]) && line[i] != '<' && line[i] != '>' &&
         line[i] != '|') {
    name.push_back(line[i++]);
  }
  return name;
}

PipeStage ParseStage(std::string_view text) {
  PipeStage stage;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '<') {
      ++i;
      stage.redirections.input = TakeFileName(text, i);
      if (stage.redirections.input.empty()) stage.redirections.bad = true;
    } else if (c == '>') {
      ++i;
      stage.redirections.append = i < text.size() && text[i] == '>';
      if (stage.redirections.append) ++i;
      stage.redirections.output = TakeFileName(text, i);
      if (stage.redirections.output.empty()) stage.redirections.bad = true;
    } else {
      stage.command.push_back(c);
      ++i;
    }
  }
  // Blanks before a redirection stay: "ECHO hi >X" writes "hi ".
  stage.command = std::string(TrimLeft(stage.command));
  return stage;
}

}  // namespace

std::vector<PipeStage> ParseLine(std::string_view line) {
  std::vector<PipeStage> stages;
  size_t start = 0;
  for (;;) {
    size_t bar = line.find('|', start);
    stages.push_back(
        ParseStage(line.substr(start, bar == std::string_view::npos ? bar : bar - start)));
    if (bar == std::string_view::npos) return stages;
    start = bar + 1;
  }
}

CommandWord SplitCommandWord(std::string_view command) {
  command = TrimLeft(command);
  size_t end = 0;
  while (end < command.size() && !EndsName(command[end])) ++end;
  std::string name(command.substr(0, end));
  // "CD\" and "ECHO." are internal commands with their parameter.
  size_t cut = name.find_first_of(".\\");
  if (cut != std::string::npos && cut > 0 && FindInternal(Upper(name.substr(0, cut)))) end = cut;
  return {std::string(command.substr(0, end)), std::string(command.substr(end))};
}

}  // namespace pc::command
