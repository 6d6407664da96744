// The nodes in a folder of watch sockets, and the list the sysop picks one
// from.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "host/screen_painter.h"
#include "pc/bios/keys.h"
#include "tools/nodewatch/node_info.h"

namespace nodewatch {

struct NodeEntry {
  std::string name;  // the socket's name without ".sock": "node1"
  std::string socketPath;
  std::optional<NodeInfo> info;  // what the BBS wrote beside it
  friend bool operator==(const NodeEntry&, const NodeEntry&) = default;
};

// Every socket named NAME.sock in the folder, in the order of their names
// with numbers taken as numbers (node2 before node10). "" or what is wrong
// with the folder in `error`.
std::vector<NodeEntry> ListNodes(const std::string& folder, std::string& error);

struct NodeListView {
  std::string folder;
  std::vector<NodeEntry> nodes;
  size_t selected = 0;
  std::string message;  // the last thing that happened ("node1: ...")
};

// The bytes that draw the list on a terminal of that size (a whole
// screen: it is drawn afresh each time). Names and values are shown with
// every byte that could drive the terminal escaped.
std::string DrawNodeList(const NodeListView& view, host::TerminalSize size);

// What a key does on the list.
enum class ListAction { kNone, kMoved, kWatch, kQuit };
ListAction ListKey(NodeListView& view, const pc::KeyStroke& key);

}  // namespace nodewatch
