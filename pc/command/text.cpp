#include "pc/command/text.h"

#include <algorithm>
#include <cctype>

namespace pc::command {

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view Trim(std::string_view s) {
  s = TrimLeft(s);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

std::vector<std::string> SplitWords(std::string_view s) {
  auto isDivider = [](char c) { return IsBlank(c) || c == ',' || c == ';' || c == '='; };
  std::vector<std::string> words;
  std::string word;
  auto flush = [&] {
    if (!word.empty()) words.push_back(word);
    word.clear();
  };
  for (char c : s) {
    if (isDivider(c)) {
      flush();
    } else if (c == '/') {
      flush();
      word.push_back(c);
    } else {
      word.push_back(c);
    }
  }
  flush();
  return words;
}

bool EqualsNoCase(std::string_view a, std::string_view b) { return Upper(a) == Upper(b); }

std::vector<std::string> TakeSwitches(std::vector<std::string>& words) {
  std::vector<std::string> switches;
  std::vector<std::string> rest;
  for (const std::string& w : words) {
    if (w.size() > 1 && w[0] == '/') {
      switches.push_back(Upper(w.substr(1)));
    } else {
      rest.push_back(w);
    }
  }
  words = rest;
  return switches;
}

}  // namespace pc::command
