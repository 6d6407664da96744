/*
 * Resolves a name and tries its addresses in order until one yields a socket, either to listen for
 * a single caller or to connect out. Both calls block, and the descriptor they return belongs to
 * whoever called. Sockets are opened close-on-exec, so a program started with exec does not
 * inherit them. Success shows in the descriptor alone, since error may still hold the text of an
 * address that failed earlier.
 */
#include "host/line_tcp.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace host {

namespace {

constexpr int kListenBacklog = 1;

struct AddressList {
  addrinfo* list = nullptr;
  // Frees the resolver's list on every way out of the functions that hold one.
  ~AddressList() {
    if (list) freeaddrinfo(list);
  }
};

bool Resolve(const std::string& name, uint16_t port, bool passive, AddressList& out,
             std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type the resolver may list each address once per type.
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = passive ? AI_PASSIVE : 0;
  std::string service = std::to_string(port);
  int rc = getaddrinfo(name.c_str(), service.c_str(), &hints, &out.list);
  if (rc != 0) {
    error = "cannot resolve '" + name + "': " + gai_strerror(rc);
    return false;
  }
  return true;
}

uint16_t BoundPort(int fd) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
  if (addr.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
  if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
  return 0;
}

}  // namespace

int ListenForOneCaller(const std::string& address, uint16_t port,
                       const std::function<void(uint16_t port)>& onListening, std::string& error) {
  AddressList addresses;
  if (!Resolve(address, port, true, addresses, error)) return -1;
  int listener = -1;
  for (addrinfo* a = addresses.list; a && listener < 0; a = a->ai_next) {
    int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int on = 1;
    // Lets a restart bind the port while connections of the previous run linger in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, a->ai_addr, a->ai_addrlen) == 0 && listen(fd, kListenBacklog) == 0) {
      listener = fd;
    } else {
      // Built before close, which may change errno.
      error =
          "cannot listen on " + address + ":" + std::to_string(port) + ": " + std::strerror(errno);
      close(fd);
    }
  }
  if (listener < 0) return -1;
  // Told between listen and accept, so a caller who reacts to the notice at once is queued.
  if (onListening) onListening(BoundPort(listener));
  int caller = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (caller < 0) error = std::string("waiting for a caller failed: ") + std::strerror(errno);
  // Closed whether or not accept worked, so nobody else can connect.
  close(listener);
  return caller;
}

int ConnectTcp(const std::string& hostName, uint16_t port, std::string& error) {
  AddressList addresses;
  if (!Resolve(hostName, port, false, addresses, error)) return -1;
  for (addrinfo* a = addresses.list; a; a = a->ai_next) {
    int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) return fd;
    error =
        "cannot connect to " + hostName + ":" + std::to_string(port) + ": " + std::strerror(errno);
    close(fd);
  }
  return -1;
}

}  // namespace host
