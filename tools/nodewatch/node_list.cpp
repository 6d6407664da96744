/*
 * Finds the nodes in a folder, draws them as a full-screen list and turns keys into actions on it.
 * The view ties these together: the caller fills it from ListNodes, ListKey moves its selection,
 * and DrawNodeList works out from that selection which rows to show. Drawing and key handling
 * touch neither the terminal nor the sockets; they return bytes or an action for the caller to
 * carry out.
 */
#include "tools/nodewatch/node_list.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "host/log_text.h"
#include "tools/nodewatch/watch_view.h"

namespace nodewatch {

namespace {

constexpr char kClear[] = "\x1b[0m\x1b[2J\x1b[H";
constexpr char kReverse[] = "\x1b[7m";
constexpr char kNormal[] = "\x1b[0m";
constexpr char kLineEnd[] = "\x1b[K\r\n";
constexpr int kNameColumns = 10;
constexpr int kCallerColumns = 32;
constexpr int kNumberColumns = 3;
// Rows besides the nodes: title, blank, heading, blank, two of keys, message.
constexpr int kFrameRows = 7;

constexpr uint8_t kScanUp = 0x48;
constexpr uint8_t kScanDown = 0x50;
constexpr uint8_t kScanHome = 0x47;
constexpr uint8_t kScanEnd = 0x4F;
constexpr uint8_t kEnter = 0x0D;
constexpr uint8_t kEsc = 0x1B;

bool EndsWith(const std::string& text, const std::string& end) {
  // Strictly longer, so a file named just ".sock", which would give an empty node name, does not
  // match.
  return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// node2 before node10: runs of digits compare as numbers.
bool NaturalLess(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    bool da = std::isdigit(uint8_t(a[i])), db = std::isdigit(uint8_t(b[j]));
    if (da && db) {
      size_t ei = i, ej = j;
      while (ei < a.size() && std::isdigit(uint8_t(a[ei]))) ++ei;
      while (ej < b.size() && std::isdigit(uint8_t(b[ej]))) ++ej;
      std::string na = a.substr(i, ei - i), nb = b.substr(j, ej - j);
      // Leading zeros do not count: "007" becomes "7", and "000" becomes empty because
      // find_first_not_of returns npos and min cuts that to the length.
      na.erase(0, std::min(na.find_first_not_of('0'), na.size()));
      nb.erase(0, std::min(nb.find_first_not_of('0'), nb.size()));
      // Without leading zeros the longer run is the larger number, so "2" comes before "10".
      // Nothing is converted to an integer, so a run of any length cannot overflow.
      if (na.size() != nb.size()) return na.size() < nb.size();
      if (na != nb) return na < nb;
      i = ei;
      j = ej;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j];
    ++i;
    ++j;
  }
  // One name has run out here; the one with less left comes first, so "node" sorts before "node1".
  return a.size() - i < b.size() - j;
}

// The text in exactly `columns` columns, cut or padded with blanks. Every
// character of the escaped text (UTF-8) takes one column.
std::string Fit(const std::string& text, int columns) {
  std::string out;
  int used = 0;
  for (size_t i = 0; i < text.size();) {
    // The lead byte tells how many bytes the UTF-8 character has, so a cut never falls inside one.
    size_t length = 1;
    uint8_t lead = uint8_t(text[i]);
    if (lead >= 0xF0)
      length = 4;
    else if (lead >= 0xE0)
      length = 3;
    else if (lead >= 0xC0)
      length = 2;
    if (used == columns) break;
    out.append(text, i, length);
    ++used;
    i += length;
  }
  out.append(size_t(columns - used), ' ');
  return out;
}

std::string Shown(const std::string& bytes) { return host::EscapeLogText(bytes); }

}  // namespace

std::vector<NodeEntry> ListNodes(const std::string& folder, std::string& error) {
  // Cleared first because callers take a non-empty error as the sign of failure; an empty list
  // alone only means no sockets.
  error.clear();
  std::vector<NodeEntry> nodes;
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    error = folder + ": " + std::strerror(errno);
    return nodes;
  }
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (!EndsWith(name, kSocketSuffix)) continue;
    std::string path = folder + "/" + name;
    struct stat status {};
    // With lstat a link to a socket is not listed, nor is an ordinary file that happens to end in
    // ".sock".
    if (lstat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode)) continue;
    NodeEntry node;
    node.name = name.substr(0, name.size() - (sizeof kSocketSuffix - 1));
    node.socketPath = path;
    node.info = ReadNodeInfo(InfoPathForSocket(path));
    nodes.push_back(node);
  }
  closedir(dir);
  std::sort(nodes.begin(), nodes.end(),
            [](const NodeEntry& a, const NodeEntry& b) { return NaturalLess(a.name, b.name); });
  return nodes;
}

std::string DrawNodeList(const NodeListView& view, host::TerminalSize size) {
  int width = std::max(size.columns, 1);
  std::string out = kClear;
  auto line = [&](const std::string& text) { out += Fit(text, width) + kLineEnd; };
  line("nodewatch: the nodes of " + Shown(view.folder));
  line("");
  line(Fit("#", kNumberColumns) + " " + Fit("Node", kNameColumns) + " " +
       Fit("Caller", kCallerColumns) + " Call began");
  int room = std::max(size.rows - kFrameRows, 1);
  size_t first = 0;
  // Scrolls just far enough to keep the selection on the last node row. With 25 rows there is room
  // for 18 nodes, so selected 20 gives first 3 and shows indexes 3 to 20.
  if (view.selected >= size_t(room)) first = view.selected - size_t(room) + 1;
  if (view.nodes.empty()) line("No door serves its screen in this folder now.");
  for (size_t i = first; i < view.nodes.size() && i < first + size_t(room); ++i) {
    const NodeEntry& node = view.nodes[i];
    std::string caller = node.info ? Shown(node.info->caller) : "(no call facts beside it)";
    std::string start = node.info ? Shown(node.info->start) : "";
    std::string row = Fit(std::to_string(i + 1), kNumberColumns) + " " +
                      Fit(Shown(node.name), kNameColumns) + " " + Fit(caller, kCallerColumns) +
                      " " + start;
    // Fitted to the width before the colour codes go round it, since Fit would count their bytes
    // as columns.
    if (i == view.selected)
      out += kReverse + Fit(row, width) + kNormal + kLineEnd;
    else
      line(row);
  }
  line("");
  line("Up/Down and Enter, or a node's number: watch it. q: quit.");
  line("Watching: Ctrl-] back to this list, Ctrl-\\ Ctrl-Break, Ctrl-C does nothing.");
  // No line break after the last row, as it would scroll the title off a terminal that is exactly
  // full.
  out += Fit(Shown(view.message), width) + "\x1b[K";
  return out;
}

// Expects `selected` to be a valid index whenever there are nodes, and keeps it so. kWatch is
// returned only when a node is there to watch, so the caller can index `nodes` with it.
ListAction ListKey(NodeListView& view, const pc::KeyStroke& key) {
  size_t count = view.nodes.size();
  if (key.ctrlBreak || key.ascii == 'q' || key.ascii == 'Q' || key.ascii == kEsc ||
      key.ascii == kDetachChar)
    return ListAction::kQuit;
  // Keys without a character arrive with ascii 0 and are told apart by scan code. At either end of
  // the list the selection stays put and kNone saves a redraw.
  if (key.ascii == 0 && count > 0) {
    size_t before = view.selected;
    if (key.scan == kScanUp && view.selected > 0) --view.selected;
    if (key.scan == kScanDown && view.selected + 1 < count) ++view.selected;
    if (key.scan == kScanHome) view.selected = 0;
    if (key.scan == kScanEnd) view.selected = count - 1;
    return view.selected == before ? ListAction::kNone : ListAction::kMoved;
  }
  if (key.ascii == kEnter && count > 0) return ListAction::kWatch;
  // '1' picks index 0, matching the numbers drawn. A digit beyond the list does nothing, and nodes
  // after the ninth are reached with the arrow keys or End.
  if (key.ascii >= '1' && key.ascii <= '9' && size_t(key.ascii - '1') < count) {
    view.selected = size_t(key.ascii - '1');
    return ListAction::kWatch;
  }
  return ListAction::kNone;
}

}  // namespace nodewatch
