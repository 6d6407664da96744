// One caller from connect to hang-up: a name, a node for the door, and back.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "tools/minibbs/node_pool.h"
#include "tools/minibbs/options.h"

namespace minibbs {

struct Board {
  Options options;
  NodePool* nodes = nullptr;
  std::vector<std::string> passedSettings;
  std::string watchFolder;  // the nodes' watch sockets; "" for none
};

// Serves the caller on the connected descriptor and closes it.
void ServeCaller(const Board& board, int fd);

// minibbs's log lines go to the writer the program's main hands in, which
// stamps them with the time and shows every byte that is not plain
// printable ASCII as an escape (a caller's name among them); without one
// they go nowhere. Safe from every caller's thread.
using LogWriter = void (*)(std::string_view line);
void SetLogWriter(LogWriter writer);
void Log(const std::string& line);

// "127.0.0.1:40312" or "[::1]:40312": where a connected caller is; "an
// unknown address" when the system cannot say.
std::string PeerAddress(int fd);

}  // namespace minibbs
