#include "doorkit/output/code_scan.h"

namespace {

// Every append to the result is cut at the text's capacity.
void AppendCut(std::string& result, std::string_view piece) {
  size_t room = kPStringCapacity - std::min<size_t>(result.size(), kPStringCapacity);
  result.append(piece.substr(0, room));
}

}  // namespace

void ReplaceCodes(PString& text, char lead, size_t codeLength, CodeReplacer replacer) {
  std::string source(text.view());
  std::string_view rest = source;
  std::string result;
  for (size_t p = rest.find(lead); p != std::string_view::npos; p = rest.find(lead)) {
    std::optional<std::string> replacement;
    // A code is recognised only when all its characters lie inside the text.
    if (rest.size() - p >= codeLength) replacement = replacer(rest.substr(p, codeLength));
    if (replacement) {
      AppendCut(result, rest.substr(0, p));
      AppendCut(result, *replacement);
      rest.remove_prefix(p + codeLength);
    } else {
      AppendCut(result, rest.substr(0, p + 1));
      rest.remove_prefix(p + 1);
    }
  }
  AppendCut(result, rest);
  text = PString(result);
}
