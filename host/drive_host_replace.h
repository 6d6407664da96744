// The atomic replace of a file in a host folder, for the machine's replace
// service: the new file is renamed over the old one (rename(2)), so that a
// reader finds the old file or the new one, never none. Where the target is
// a symbolic link, the link is followed to the file it leads to, which is
// replaced, and the link stays. Where the new file lies on another file
// system than that file, it is copied into a temporary file beside it,
// committed, and the temporary file is renamed over it; if that cannot be
// done, nothing is replaced.
#pragma once
#include <string>

#include "pc/dos/errors.h"

namespace host {

pc::DosError ReplaceHostFile(const std::string& source, const std::string& target);

}  // namespace host
