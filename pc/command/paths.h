// Names as DOS spells them: a path's folder part, a folder joined with a
// name, a pattern's parts, full directory names for listings.
#pragma once
#include <string>
#include <string_view>

namespace pc::command {

// The part up to and with the last "\" or the drive's ":" ("" for none).
std::string FolderPart(std::string_view path);
// The last part of a path.
std::string NamePart(std::string_view path);
// A folder and a name, with one "\" between when it needs one.
std::string JoinPath(std::string_view folder, std::string_view name);
bool HasWildcards(std::string_view name);
// The name as a listing shows the folder: "D:\SUB\X" for a path that is
// relative to the current directory of its drive; "." and ".." worked out.
std::string FullFolderName(std::string_view folder);
// The drive number (1 = A:) a path names, or 0 for the current one.
uint8_t DriveOf(std::string_view path);
// A rename's target name from the source name and a pattern with "?" and
// "*" (each part of NAME.EXT on its own).
std::string ApplyNamePattern(std::string_view source, std::string_view pattern);

}  // namespace pc::command
