// One caller from connect to hang-up: a name, a node for the door, and back.
#pragma once
#include <string>
#include <vector>

#include "tools/minibbs/node_pool.h"
#include "tools/minibbs/options.h"

namespace minibbs {

struct Board {
  Options options;
  NodePool* nodes = nullptr;
  std::vector<std::string> passedSettings;
};

// Serves the caller on the connected descriptor and closes it.
void ServeCaller(const Board& board, int fd);

// Log lines on minibbs's standard output, one at a time.
void Log(const std::string& line);

}  // namespace minibbs
