// The watch socket's file: a Unix stream socket that only the door's own
// user (and root) may reach, since whoever is attached types on the door's
// local keyboard (the sysop keys, the DOS shell and its host command).
//
// The socket is made mode 0600 in a folder of the door's user that no one
// else can enter (a folder open to group or others is refused: anyone could
// otherwise put their own socket at the path). A socket already at the path
// that refuses connections is a dead door's and is replaced; anything else
// there (a live socket, a file, a link) is refused. Each peer's user is
// checked again as it connects (SO_PEERCRED), in case the folder or socket
// were opened up since.
#pragma once
#include <sys/types.h>
#include <sys/un.h>

#include <string>

namespace host {

// The longest path a socket address holds (its terminating NUL aside).
constexpr size_t kMaxWatchPathBytes = sizeof(sockaddr_un::sun_path) - 1;
// Watchers waiting to be accepted.
constexpr int kWatchBacklog = 8;

// The socket's file as it was made, so that only that one is removed.
struct WatchSocketFile {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
};

// A listening, non-blocking socket at `path` (-1 and `error`, a sentence
// saying what is wrong, when it cannot be made or is refused).
int OpenWatchListener(const std::string& path, WatchSocketFile& file, std::string& error);
// Whether the user at the other end of a connected socket may watch: the
// door's own or root.
bool WatchPeerAllowed(int fd);
// Removes the socket's file if it is still the one made. Async-signal-safe.
void RemoveWatchSocketFile(const WatchSocketFile& file);

}  // namespace host
