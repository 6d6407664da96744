// Finding the door minibbs starts when no --door is given.
#pragma once
#include <string>
#include <string_view>

namespace minibbs {

// The door's file name, installed beside minibbs and in the build beside it.
constexpr const char* kDoorName = "glyphrack";

// The first runnable file named kDoorName: in the folder that holds minibbs
// itself, then in each folder of a PATH value in order (empty entries,
// which would mean the current directory, are skipped), as an absolute
// path. "" when there is none.
std::string FindDoor(const std::string& ownFolder, std::string_view pathValue);

}  // namespace minibbs
