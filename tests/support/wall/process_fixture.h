// The wall's real executable in a child process, in a folder of its own.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/process_runner.h"

// Starts build/wall/glyphrack in folder with the given VPC_ settings (NAME=
// value) as its whole environment. A file size limit (bytes, 0 for none)
// makes every host write beyond it fail, as a full disk would.
testsupport::Child StartDoor(const std::filesystem::path& folder,
                             const std::vector<std::string>& settings, long fileSizeLimit = 0);
// Waits for the child; its exit status, or -1 when it did not exit normally.
int WaitForDoor(testsupport::Child& door);

// The rows of a screen dump, and its attribute rows (two hex digits a cell).
std::vector<std::string> DumpRows(const std::filesystem::path& dump);
