// nodewatch: the sysop watches a door's local screen from another terminal
// and types on its local keyboard. `nodewatch PATH` attaches to the door
// serving its screen on the socket PATH; `nodewatch DIR` lists the doors
// of a folder of sockets (as a BBS keeps them, one a node) and attaches to
// the one the sysop picks, back to the list on the detach key.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/poller.h"
#include "host/screen_text.h"
#include "host/terminal.h"
#include "tools/nodewatch/door_connection.h"
#include "tools/nodewatch/node_list.h"
#include "tools/nodewatch/watch_session.h"
#include "tools/nodewatch/watcher_terminal.h"

namespace {

using namespace nodewatch;

constexpr int kFailedStatus = 1;
constexpr int kUsageStatus = 2;
// The list looks at the folder again this often, for nodes that came or went.
constexpr int64_t kListRefreshNs = 1'000'000'000;

const char kUsage[] =
    "usage: nodewatch PATH | DIR\n"
    "Shows a door's local screen on this terminal and types on its keyboard:\n"
    "PATH is the socket the door serves them on (VPC_WATCH), DIR a folder of\n"
    "such sockets (minibbs's watch folder), whose nodes are listed to pick from.\n"
    "Keys while watching go to the door as typed on its own terminal, except:\n"
    "  Ctrl-]  detach (with DIR: back to the list); the door goes on\n"
    "  Ctrl-\\  Ctrl-Break on the door's keyboard\n"
    "  Ctrl-C  nothing\n";

void Say(const std::string& text) { std::fprintf(stderr, "nodewatch: %s\n", text.c_str()); }

// The door's last screen on the normal screen, as it stays after a door
// that ran on this terminal, and its line.
void ShowEnd(const SessionResult& result) {
  std::string text = result.haveScreen ? host::ScreenAsText(result.lastScreen) : "";
  text += result.text + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

int WatchOne(const std::string& path, int doorFd) {
  SessionResult result = WatchDoor(doorFd, STDIN_FILENO);
  host::RestoreSysopTerminal();
  switch (result.how) {
    case SessionEnd::kDoorEnded:
      ShowEnd(result);
      return 0;
    case SessionEnd::kDetached:
      std::printf("Detached from %s; the door goes on.\n", path.c_str());
      return 0;
    case SessionEnd::kHungUp:
      return 0;
    case SessionEnd::kFailed:
      break;
  }
  Say(path + ": " + result.text);
  return kFailedStatus;
}

// A new look at the folder; the selection stays on the node it was on.
void Rescan(NodeListView& view) {
  std::string selectedName =
      view.selected < view.nodes.size() ? view.nodes[view.selected].name : "";
  std::string error;
  view.nodes = ListNodes(view.folder, error);
  if (!error.empty()) view.message = error;
  view.selected = 0;
  for (size_t i = 0; i < view.nodes.size(); ++i) {
    if (view.nodes[i].name == selectedName) view.selected = i;
  }
}

void DrawList(const NodeListView& view) {
  host::TerminalSize size = host::QueryTerminalSize();
  if (size.rows <= 0 || size.columns <= 0) size = host::TerminalSize{25, 80};
  host::WriteToTerminal(DrawNodeList(view, size));
}

// The watch of the node the list has selected; false when the sysop's
// terminal has gone.
bool WatchSelected(NodeListView& view) {
  const NodeEntry node = view.nodes[view.selected];
  std::string error;
  int fd = ConnectToDoor(node.socketPath, error);
  if (fd < 0) {
    view.message = error;
    return true;
  }
  SessionResult result = WatchDoor(fd, STDIN_FILENO);
  switch (result.how) {
    case SessionEnd::kDoorEnded:
      view.message = node.name + ": " + result.text;
      break;
    case SessionEnd::kDetached:
      view.message = "Detached from " + node.name + "; the door goes on.";
      break;
    case SessionEnd::kFailed:
      view.message = node.name + ": " + result.text;
      break;
    case SessionEnd::kHungUp:
      return false;
  }
  return true;
}

int WatchList(const std::string& folder) {
  NodeListView view;
  view.folder = folder;
  TerminalKeys keys;
  keys.fd = STDIN_FILENO;
  Rescan(view);
  DrawList(view);
  int64_t nextRefreshNs = host::HostNowNs() + kListRefreshNs;
  for (;;) {
    ListAction action = ListAction::kNone;
    auto onKey = [&](const pc::KeyStroke& key) {
      if (action == ListAction::kWatch || action == ListAction::kQuit) return;
      action = ListKey(view, key);
    };
    pollfd input{STDIN_FILENO, POLLIN, 0};
    WaitForFds(&input, 1, std::min(EscapeDeadlineNs(keys), nextRefreshNs));
    if (input.revents) ReadTerminalKeys(keys, onKey);
    ExpireTerminalKeys(keys, onKey);
    if (!keys.open || action == ListAction::kQuit) return 0;
    bool redraw = host::TakeRepaintRequest() || action == ListAction::kMoved;
    if (action == ListAction::kWatch) {
      if (!WatchSelected(view)) return 0;
      keys.decoder = host::KeyDecoder{};
      Rescan(view);
      redraw = true;
    }
    if (host::HostNowNs() >= nextRefreshNs) {
      std::vector<NodeEntry> before = view.nodes;
      Rescan(view);
      redraw = redraw || view.nodes != before;
      nextRefreshNs = host::HostNowNs() + kListRefreshNs;
    }
    if (redraw) DrawList(view);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 2) {
    std::fputs(kUsage, stderr);
    return kUsageStatus;
  }
  std::string path = argv[1];
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    Say("standard input and output must be the sysop's terminal");
    return kUsageStatus;
  }
  struct stat status {};
  bool folder = stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
  int doorFd = -1;
  std::string error;
  if (folder) {
    ListNodes(path, error);
  } else {
    doorFd = ConnectToDoor(path, error);
  }
  if (!error.empty()) {
    Say(error);
    return kFailedStatus;
  }
  // A door that goes away while a key is sent must not end the watcher.
  signal(SIGPIPE, SIG_IGN);
  host::InstallTerminalSignals();
  std::atexit(host::RestoreSysopTerminal);
  HoldRepaintSignals();
  if (!host::OpenSysopTerminal(STDIN_FILENO, STDOUT_FILENO)) {
    Say("cannot take over the terminal");
    return kUsageStatus;
  }
  int exitStatus = folder ? WatchList(path) : WatchOne(path, doorFd);
  host::RestoreSysopTerminal();
  return exitStatus;
}
