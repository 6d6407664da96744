#include "shell/redirections.h"

#include <cstring>

#include "base/heap.h"
#include "shell/comspec.h"

namespace {

constexpr char kAppendMark = '>';

bool StoreName(uint8_t*& slot, std::string_view name, bool append) {
  PString text;
  if (append) text += kAppendMark;
  text += name;
  uint8_t* block = nullptr;
  if (!AllocChecked(block, uint16_t(text.size() + 1))) return false;
  block[0] = uint8_t(text.size());
  std::memcpy(block + 1, text.data(), text.size());
  if (slot != nullptr) {
    FreeChecked(block, uint16_t(text.size() + 1));
    return false;
  }
  slot = block;
  return true;
}

void FreeName(uint8_t*& name) {
  if (name) FreeChecked(name, uint16_t(name[0] + 1));
}

}  // namespace

PString RedirectionName(const uint8_t* name) {
  if (name == nullptr) return PString();
  return PString(std::string_view(reinterpret_cast<const char*>(name + 1), name[0]));
}

void FreeRedirectionNames(RedirectionNames& names) {
  FreeName(names.stdinName);
  FreeName(names.stdoutName);
  FreeName(names.stderrName);
}

bool ParseRedirections(PString& args, size_t start, RedirectionNames& names) {
  std::string_view text = args.view();
  size_t at = start;
  for (;;) {
    char kind = text[at++];
    bool toStderr = false;
    bool append = false;
    if (kind == '>') {
      if (at < text.size() && text[at] == '&') {
        toStderr = true;
        ++at;
      }
      if (at < text.size() && text[at] == '>') {
        append = true;
        ++at;
      }
    }
    while (at < text.size() && IsShellBlank(text[at])) ++at;
    size_t nameStart = at;
    while (at < text.size() && !IsShellSeparator(text[at])) ++at;
    if (at == nameStart) return false;
    uint8_t*& slot =
        kind == '<' ? names.stdinName : (toStderr ? names.stderrName : names.stdoutName);
    if (!StoreName(slot, text.substr(nameStart, at - nameStart), append)) return false;
    while (at < text.size() && IsShellBlank(text[at])) ++at;
    if (at >= text.size() || (text[at] != '<' && text[at] != '>')) break;
  }
  args.Truncate(start);
  return true;
}
