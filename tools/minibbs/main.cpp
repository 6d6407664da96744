// minibbs: a small stand-in for the BBS, so the door can be called over
// telnet on this host. Each caller gets a free node, the node's drop file
// and configuration, and the door with COM1 on the caller's connection;
// when the door ends the caller is back at minibbs. Its log is on standard
// output, each line stamped with the time.
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/event_log.h"
#include "tools/minibbs/caller_session.h"
#include "tools/minibbs/door_run.h"
#include "tools/minibbs/door_search.h"
#include "tools/minibbs/node_pool.h"
#include "tools/minibbs/options.h"
#include "tools/minibbs/watch_folder.h"

namespace {

constexpr int kListenBacklog = 16;
// The kit keeps the BBS directory in 79 characters, its own backslash
// included.
constexpr size_t kMaxDirectoryLength = 78;
constexpr int kUsageStatus = 2;

// A listening socket on host:port; -1 with a reason when it cannot be had.
int Listen(const std::string& host, uint16_t port, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (rc != 0) {
    error = host + ": " + gai_strerror(rc);
    return -1;
  }
  int fd = -1;
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, kListenBacklog) != 0) {
      error = std::strerror(errno);
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  return fd;
}

uint16_t BoundPort(int fd) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  if (address.ss_family == AF_INET6)
    return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

// The folder of minibbs's own executable, where an installed door sits
// beside it (the build puts a link to the door there too); "" when the
// kernel does not say.
std::string OwnFolder() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? "" : self.parent_path().string();
}

}  // namespace

int main(int argc, char** argv, char** envp) {
  using namespace minibbs;
  Options options;
  std::string error = ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options);
  if (!error.empty() || options.help) {
    if (!error.empty()) std::fprintf(stderr, "minibbs: %s\n", error.c_str());
    std::fputs(kUsage, error.empty() ? stdout : stderr);
    return error.empty() ? 0 : kUsageStatus;
  }
  std::error_code fsError;
  std::filesystem::path directory =
      std::filesystem::canonical(options.directory.empty() ? "." : options.directory, fsError);
  if (fsError || !std::filesystem::is_directory(directory)) {
    std::fprintf(stderr, "minibbs: --dir: %s is not a directory\n", options.directory.c_str());
    return kUsageStatus;
  }
  options.directory = directory.string();
  if (options.directory.size() > kMaxDirectoryLength) {
    std::fprintf(stderr, "minibbs: --dir: the door takes at most %zu characters of path\n",
                 kMaxDirectoryLength);
    return kUsageStatus;
  }
  if (options.door.empty()) {
    const char* path = std::getenv("PATH");
    options.door = FindDoor(OwnFolder(), path ? path : "");
    if (options.door.empty()) {
      std::fprintf(stderr, "minibbs: no %s beside minibbs or on PATH; name the door with --door\n",
                   kDoorName);
      return kUsageStatus;
    }
  }
  if (access(options.door.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "minibbs: the door %s cannot be run\n", options.door.c_str());
    return kUsageStatus;
  }
  // The door starts in the BBS directory, where a relative path would miss it.
  options.door = std::filesystem::absolute(options.door, fsError).string();

  std::string watchFolder;
  if (options.watch) {
    watchFolder = options.watchFolder.empty()
                      ? options.directory + "/" + kDefaultWatchFolder
                      : std::filesystem::absolute(options.watchFolder, fsError).string();
    error = PrepareWatchFolder(watchFolder, options.nodes);
    if (!error.empty()) {
      std::fprintf(stderr, "minibbs: --watch-dir: %s\n", error.c_str());
      return kUsageStatus;
    }
  }

  int listener = Listen(options.listenHost, options.listenPort, error);
  if (listener < 0) {
    std::fprintf(stderr, "minibbs: cannot listen on %s:%u: %s\n", options.listenHost.c_str(),
                 options.listenPort, error.c_str());
    return 1;
  }
  host::StartLog(STDOUT_FILENO, false, "minibbs");
  SetLogWriter(host::WriteLogLine);
  static NodePool nodes(options.nodes);
  static Board board{options, &nodes, PassedSettings(envp), watchFolder};
  Log("listening on " + options.listenHost + ":" + std::to_string(BoundPort(listener)) +
      ", nodes 1-" + std::to_string(options.nodes) + ", directory " + options.directory);
  if (!watchFolder.empty()) Log("the sysop watches the nodes with: nodewatch " + watchFolder);
  for (;;) {
    int caller = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (caller < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      std::fprintf(stderr, "minibbs: accept: %s\n", std::strerror(errno));
      return 1;
    }
    std::thread(ServeCaller, std::cref(board), caller).detach();
  }
}
