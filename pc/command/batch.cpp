// Batch files: their lines with %0-%9, %NAME% and %% worked out, "@" and
// ECHO, labels and GOTO, IF, CALL, SHIFT and FOR.
#include <cctype>

#include "pc/command/break_check.h"
#include "pc/command/dos_calls.h"
#include "pc/command/environment.h"
#include "pc/command/parser.h"
#include "pc/command/paths.h"
#include "pc/command/shell.h"
#include "pc/command/text.h"

namespace pc::command {

namespace {

constexpr uint8_t kOpenRead = 0x00;
constexpr char kEndOfText = 0x1A;
constexpr size_t kLabelChars = 8;  // DOS tells labels apart by eight characters
constexpr const char* kDefaultPrompt = "$P$G";

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text.substr(0, text.find(kEndOfText))) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line.push_back(c);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// %0-%9 from the parameters, %NAME% from the environment, %% as one %.
std::string Expand(const Shell& shell, const BatchFile& batch, std::string_view line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '%') {
      out.push_back(line[i]);
      continue;
    }
    if (i + 1 == line.size()) break;
    char next = line[i + 1];
    if (next == '%') {
      out.push_back('%');
      ++i;
    } else if (std::isdigit(static_cast<unsigned char>(next))) {
      size_t index = batch.shift + size_t(next - '0');
      if (index < batch.params.size()) out += batch.params[index];
      ++i;
    } else {
      size_t close = line.find('%', i + 1);
      if (close == std::string_view::npos) break;  // a lone % is dropped
      std::optional<std::string> value = GetVariable(shell, line.substr(i + 1, close - i - 1));
      if (value) out += *value;
      i = close;
    }
  }
  return out;
}

std::string PromptText(const Shell& shell) {
  return ExpandPrompt(GetVariable(shell, "PROMPT").value_or(kDefaultPrompt));
}

void RunBatchLine(Shell& shell, BatchFile& batch, const std::string& raw) {
  std::string line = Expand(shell, batch, raw);
  std::string_view text = TrimLeft(line);
  if (text.empty() || text[0] == ':') return;  // labels are not run
  bool silent = text[0] == '@';
  if (silent) text = TrimLeft(text.substr(1));
  if (shell.echo && !silent) Out("\r\n" + PromptText(shell) + std::string(text) + "\r\n");
  ExecuteLine(shell, text);
}

// The next word of text, taken off it.
std::string TakeWord(std::string_view& text) {
  text = TrimLeft(text);
  size_t end = 0;
  while (end < text.size() && !IsBlank(text[end])) ++end;
  std::string word(text.substr(0, end));
  text.remove_prefix(end);
  return word;
}

}  // namespace

std::string CurrentPromptText(const Shell& shell) { return PromptText(shell); }

void StartBatch(Shell& shell, const std::string& path, std::vector<std::string> params,
                bool nested) {
  HandleResult h = OpenFile(path, kOpenRead);
  if (!h.ok()) return Out(kFileNotFound);
  std::string text = ReadAll(uint16_t(h.handle));
  CloseFile(h.handle);
  auto batch = std::make_unique<BatchFile>();
  batch->lines = SplitLines(text);
  batch->params = std::move(params);
  // Without CALL the new batch file takes the place of the one running.
  if (!nested && !shell.batches.empty()) {
    *shell.batches.back() = std::move(*batch);
  } else {
    shell.batches.push_back(std::move(batch));
  }
}

void RunBatches(Shell& shell, size_t depth) {
  while (shell.batches.size() > depth && !shell.exitRequested) {
    BatchFile& batch = *shell.batches.back();
    if (batch.next >= batch.lines.size()) {
      shell.batches.pop_back();
      if (shell.batches.empty()) shell.echo = true;  // back at the prompt
      continue;
    }
    if (TakeBreak() && AskTerminateBatch()) {
      // Y ends every batch file under way, those that CALLed it too.
      shell.batches.clear();
      shell.echo = true;
      return;
    }
    std::string line = batch.lines[batch.next++];
    RunBatchLine(shell, batch, line);
  }
}

void RunGoto(Shell& shell, std::string_view args) {
  if (shell.batches.empty()) return;
  std::string label = Upper(TakeWord(args));
  if (!label.empty() && label[0] == ':') label.erase(0, 1);
  label = label.substr(0, kLabelChars);
  BatchFile& batch = *shell.batches.back();
  for (size_t i = 0; i < batch.lines.size(); ++i) {
    std::string_view line = TrimLeft(batch.lines[i]);
    if (line.empty() || line[0] != ':') continue;
    line.remove_prefix(1);
    if (Upper(TakeWord(line)).substr(0, kLabelChars) == label) {
      batch.next = i + 1;
      return;
    }
  }
  Out(kLabelNotFound);
  batch.next = batch.lines.size();  // the batch file ends
}

void RunShift(Shell& shell, std::string_view args) {
  if (!shell.batches.empty()) ++shell.batches.back()->shift;
}

void RunCall(Shell& shell, std::string_view args) {
  shell.callPending = true;
  ExecuteCommand(shell, args);
  shell.callPending = false;
}

void RunIf(Shell& shell, std::string_view args) {
  std::string_view rest = args;
  std::string word = TakeWord(rest);
  bool negate = EqualsNoCase(word, "NOT");
  if (negate) word = TakeWord(rest);
  bool holds = false;
  if (EqualsNoCase(word, "EXIST")) {
    std::string name = TakeWord(rest);
    if (name.empty()) return Out(kSyntaxError);
    holds = !FindAll(name, 0).empty();
  } else if (EqualsNoCase(word, "ERRORLEVEL")) {
    std::string number = TakeWord(rest);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
      return Out(kSyntaxError);
    }
    holds = shell.errorLevel >= std::stoul(number.substr(0, 5));
  } else {
    // a==b: the words may have blanks around "==".
    std::string_view all = TrimLeft(negate ? TrimLeft(args).substr(3) : args);
    size_t equals = all.find("==");
    if (equals == std::string_view::npos) return Out(kSyntaxError);
    std::string_view left = Trim(all.substr(0, equals));
    rest = all.substr(equals + 2);
    std::string right = TakeWord(rest);
    if (left.empty() && right.empty() && Trim(rest).empty()) return Out(kSyntaxError);
    holds = left == right;
  }
  if (Trim(rest).empty()) return Out(kSyntaxError);
  if (holds != negate) ExecuteCommand(shell, rest);
}

void RunFor(Shell& shell, std::string_view args) {
  std::string_view rest = args;
  std::string variable = TakeWord(rest);
  std::string in = TakeWord(rest);
  rest = TrimLeft(rest);
  if (variable.size() != 2 || variable[0] != '%' || !EqualsNoCase(in, "IN") || rest.empty() ||
      rest[0] != '(') {
    return Out(kSyntaxError);
  }
  size_t close = rest.find(')');
  if (close == std::string_view::npos) return Out(kSyntaxError);
  std::vector<std::string> set = SplitWords(rest.substr(1, close - 1));
  rest.remove_prefix(close + 1);
  if (!EqualsNoCase(TakeWord(rest), "DO")) return Out(kSyntaxError);
  std::string command(TrimLeft(rest));
  if (command.empty()) return Out(kSyntaxError);
  std::vector<std::string> items;
  for (const std::string& s : set) {
    if (!HasWildcards(s)) {
      items.push_back(s);
      continue;
    }
    for (const FoundEntry& e : FindAll(s, 0)) items.push_back(JoinPath(FolderPart(s), e.name));
  }
  for (const std::string& item : items) {
    std::string run = command;
    for (size_t at = run.find(variable); at != std::string::npos;
         at = run.find(variable, at + item.size())) {
      run.replace(at, variable.size(), item);
    }
    ExecuteCommand(shell, run);
    if (shell.exitRequested) return;
  }
}

}  // namespace pc::command
