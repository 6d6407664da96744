// The real executable in a child process, in a folder of its own.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

// Starts build/wall/glyphrack in folder with the given VPC_ settings (NAME=
// value) as its whole environment. A file size limit (bytes, 0 for none)
// makes every host write beyond it fail, as a full disk would.
pid_t StartDoor(const std::filesystem::path& folder, const std::vector<std::string>& settings,
                long fileSizeLimit = 0);
// Waits for the child; its exit status, or -1 when it did not exit normally.
int WaitForDoor(pid_t child);

// The rows of a screen dump, and its attribute rows (two hex digits a cell).
std::vector<std::string> DumpRows(const std::filesystem::path& dump);
