// The BBS's files for one node: the drop file that tells the door who is
// calling on which port, and the node's configuration.
#pragma once
#include <optional>
#include <string>

namespace minibbs {

struct CallFacts {
  int node = 1;
  std::string name;
  int minutes = 30;
  bool fossil = false;
  int bitsPerSecond = 38400;
};

// Writes PCEDOOR.DAn and EXPRESS.CFn in the directory. Returns "" or what
// failed.
std::string WriteNodeFiles(const std::string& directory, const CallFacts& call);
// The minutes left that the door wrote back into the node's drop file.
std::optional<int> MinutesLeft(const std::string& directory, int node);

std::string DropFilePath(const std::string& directory, int node);
std::string ConfigPath(const std::string& directory, int node);

}  // namespace minibbs
