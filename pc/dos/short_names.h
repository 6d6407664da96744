// 8.3 names in the 11-character form DOS compares them in: the name padded
// to eight with blanks, the extension to three. "*" fills its field with
// "?", and "?" matches any character there, a blank included.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace pc {

constexpr size_t kShortNameChars = 8;
constexpr size_t kShortExtensionChars = 3;
constexpr size_t kFcbNameForm = kShortNameChars + kShortExtensionChars;

// A host name as DOS shows it (upper case, "NAME.EXT"), or nothing when it
// is no valid 8.3 name (too long, two dots, blanks, characters DOS forbids,
// bytes above 7Fh), which DOS programs cannot see.
std::optional<std::string> ShortNameOf(std::string_view hostName);

// The 11-character form of a valid short name or of a search pattern.
std::string FcbFormOfName(std::string_view shortName);
std::string FcbFormOfPattern(std::string_view pattern);

bool MatchesFcbPattern(std::string_view pattern, std::string_view name);

}  // namespace pc
