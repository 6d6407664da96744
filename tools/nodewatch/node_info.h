// What a BBS writes beside a node's watch socket, for the watcher's list of
// nodes: the caller and when the call began. The socket DIR/NAME.sock has
// its facts in DIR/NAME.info, a text file of "key=value" lines:
//
//   caller=Kim Caller
//   start=2027-01-03 07:12:05
//
// The caller's name is in code page 437 as the drop file keeps it; the
// start is the host's local time. Unknown keys are skipped, so a BBS may
// write more. The file is written whole under another name and renamed, so
// that a watcher never reads half of it, and it is removed when the call
// ends.
#pragma once
#include <ctime>
#include <optional>
#include <string>

namespace nodewatch {

struct NodeInfo {
  std::string caller;
  std::string start;
  friend bool operator==(const NodeInfo&, const NodeInfo&) = default;
};

constexpr char kSocketSuffix[] = ".sock";
constexpr char kInfoSuffix[] = ".info";
// A line longer than this is not a node's fact: the file is not read on.
constexpr size_t kMaxInfoLine = 512;

// A call's start as the file gives it: "YYYY-MM-DD HH:MM:SS", local time.
std::string FormatCallStart(std::time_t when);

// The info file beside a socket: "DIR/node1.sock" -> "DIR/node1.info".
std::string InfoPathForSocket(const std::string& socketPath);

// The file's text. A line break or other control byte in a value becomes
// a space, so that every value stays one line.
std::string FormatNodeInfo(const NodeInfo& info);
// What the text says; values missing stay empty. Values are kept as they
// stand: whoever shows them escapes what could drive a terminal.
NodeInfo ParseNodeInfo(const std::string& text);

// Writes the file atomically (mode 0600). Returns "" or what failed.
std::string WriteNodeInfo(const std::string& path, const NodeInfo& info);
// The file's facts; nothing when there is no such file (or it is not a
// regular file).
std::optional<NodeInfo> ReadNodeInfo(const std::string& path);

}  // namespace nodewatch
