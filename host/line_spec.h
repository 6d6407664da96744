// What a VPC_COMn setting asks for: nothing plugged in, no port at all, a
// network line through the modem (a caller on a listening socket, an
// outgoing TCP connection, an inherited descriptor), or a direct line (a
// host serial device or pty, or standard input and output). Any line that
// is plugged in may say that the caller's terminal speaks UTF-8.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

struct LineSpec {
  enum class Kind { kNone, kAbsent, kListen, kTcp, kFd, kTty, kStdio };
  Kind kind = Kind::kNone;
  std::string host;     // kListen: address to listen on; kTcp: host to connect to
  uint16_t port = 0;    // kListen, kTcp
  int fd = -1;          // kFd; kTty without a path: an inherited serial descriptor
  std::string path;     // kTty
  bool telnet = true;   // network kinds: ",raw" turns telnet off
  bool escape = false;  // network kinds: ",escape" turns the modem's "+++" escape on
  bool utf8 = false;    // every plugged-in kind: ",utf8", the caller's terminal speaks UTF-8
};

// Parses one value ("listen:0.0.0.0:2323", "tcp:[::1]:23,raw",
// "fd:3,raw,escape", "tty:/dev/ttyS0", "stdio,utf8", "none", "absent"). A
// network line takes options after commas: "raw" or "telnet", "escape" and
// "utf8"; a direct line takes "utf8". A tty path may hold commas: there only
// a last ",utf8" is an option, the rest is the path. Returns "" or what is
// wrong.
std::string ParseLineSpec(std::string_view value, LineSpec& wanted);

inline bool IsNetworkLine(const LineSpec& s) {
  return s.kind == LineSpec::Kind::kListen || s.kind == LineSpec::Kind::kTcp ||
         s.kind == LineSpec::Kind::kFd;
}

}  // namespace host
