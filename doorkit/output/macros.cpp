#include "doorkit/output/macros.h"

#include <string_view>

#include "console/format.h"
#include "doorkit/output/macro_values.h"
#include "doorkit/output/output.h"

namespace {

constexpr char kMacroMark = '@';
// A name is looked for in at most this many characters after its "@",
// its closing "@" included.
constexpr size_t kMaxNameChars = 21;
constexpr std::string_view kClearToEolMacro = "@CLREOL@";
constexpr std::string_view kClearToEolSequence = "\x1b[0K";

const MacroEntry* FindMacro(std::string_view name) {
  for (const MacroEntry& entry : MacroTable()) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

void ReplaceFirstClearToEol(PString& text) {
  size_t at = text.view().find(kClearToEolMacro);
  if (at == std::string_view::npos) return;
  PString result(text.view().substr(0, at));
  result += kClearToEolSequence;
  result += text.view().substr(at + kClearToEolMacro.size());
  text = result;
}

}  // namespace

void ExpandMacros(PString& text) {
  ReplaceFirstClearToEol(text);
  size_t from = 0;
  for (;;) {
    size_t at = text.view().find(kMacroMark, from);
    if (at == std::string_view::npos) return;
    std::string_view after = text.view().substr(at + 1);
    size_t close = after.substr(0, kMaxNameChars).find(kMacroMark);
    if (close == std::string_view::npos) return;
    const MacroEntry* entry = FindMacro(UpperCase(PString(after.substr(0, close + 1))).view());
    if (entry == nullptr) return;
    PString value = entry->value();
    PString result(text.view().substr(0, at));
    result += value.view();
    result += after.substr(close + 1);
    text = result;
    if (entry->clearsScreen) ClearScreen();
    from = at + value.size();
  }
}
