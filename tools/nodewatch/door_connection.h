// Connecting to a door's watch socket, with a message a sysop can act on
// when it fails.
#pragma once
#include <string>

namespace nodewatch {

// A connected stream socket (non-blocking, close-on-exec), or -1 with
// `error` saying why not: no such socket, something else at the path,
// nobody serving it, no permission, a path too long for a socket address.
int ConnectToDoor(const std::string& path, std::string& error);

}  // namespace nodewatch
