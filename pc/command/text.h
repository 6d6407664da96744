// Small text helpers of the interpreter: case, blanks, words.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace pc::command {

std::string Upper(std::string_view s);
std::string_view TrimLeft(std::string_view s);
std::string_view Trim(std::string_view s);
bool IsBlank(char c);
// Words divided by blanks, commas, semicolons and equals signs, as DOS
// divides a command's parameters; a switch ("/W") is a word of its own.
std::vector<std::string> SplitWords(std::string_view s);
bool EqualsNoCase(std::string_view a, std::string_view b);
// The switches among the words (upper case, without "/"), and the rest.
std::vector<std::string> TakeSwitches(std::vector<std::string>& words);

// printf-style text for the listings' columns (at most 127 characters).
std::string Format(const char* format, auto... values) {
  char text[128];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

}  // namespace pc::command
