// minibbs's folder of watch sockets: made closed to all but its owner,
// refused when open or not a folder of ours, and the facts of each call
// beside its node's socket while the call lasts.
#include "tools/minibbs/watch_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/files.h"
#include "tools/minibbs/door_run.h"
#include "tools/nodewatch/node_info.h"

namespace minibbs {
namespace {

using testsupport::ReadFile;
using testsupport::ScratchFolder;

mode_t Mode(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST(WatchFolder, MadeForItsOwnerOnlyAndStaleFactsCleared) {
  ScratchFolder base("watchdir_");
  std::string folder = base / "watch";
  ASSERT_EQ(PrepareWatchFolder(folder, 4), "");
  EXPECT_EQ(Mode(folder), 0700u);
  EXPECT_EQ(WatchSocketPath(folder, 3), folder + "/node3.sock");
  // Facts left by a minibbs that ended during a call go; other files stay.
  std::ofstream(folder + "/node2.info") << "caller=Gone\n";
  std::ofstream(folder + "/notes.txt") << "the sysop's own\n";
  ASSERT_EQ(PrepareWatchFolder(folder, 4), "");
  EXPECT_FALSE(std::filesystem::exists(folder + "/node2.info"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/notes.txt"));
}

TEST(WatchFolder, AFolderOthersCouldEnterOrNotOursIsRefused) {
  ScratchFolder base("watchdir_");
  std::string open = base / "open";
  ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
  ASSERT_EQ(chmod(open.c_str(), 0750), 0);
  EXPECT_EQ(PrepareWatchFolder(open, 4),
            open +
                " is open to group or others (mode 0750): the sockets are the nodes' "
                "keyboards; make it 0700");
  std::string file = base / "file";
  std::ofstream(file) << "x";
  EXPECT_EQ(PrepareWatchFolder(file, 4), file + " is not a folder");
  std::string closed = base / "closed";
  ASSERT_EQ(mkdir(closed.c_str(), 0700), 0);
  std::string link = base / "link";
  ASSERT_EQ(symlink(closed.c_str(), link.c_str()), 0);
  EXPECT_EQ(PrepareWatchFolder(link, 4), link + " is not a folder");
  std::string theirs = base / "theirs";
  ASSERT_EQ(mkdir(theirs.c_str(), 0700), 0);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    EXPECT_EQ(PrepareWatchFolder(theirs, 4), theirs + " belongs to another user");
  }
  EXPECT_EQ(PrepareWatchFolder(base / "no/such", 4).rfind("cannot make " + (base / "no/such"), 0),
            0u);
  // A socket address holds 107 bytes of path: "/node9.sock" leaves 96.
  // (In a folder that is not there, so that nothing is made.)
  std::string missing = "/no/such/folder/";
  std::string longest = missing + std::string(96 - missing.size(), 'w');
  EXPECT_NE(PrepareWatchFolder(longest + "w", 9)
                .find("too long a path for the nodes' sockets "
                      "(at most 96 characters)"),
            std::string::npos);
  EXPECT_EQ(PrepareWatchFolder(longest, 9).rfind("cannot make " + longest, 0), 0u);
}

TEST(WatchFolder, CallFactsBesideTheNodesSocketUntilTheCallEnds) {
  ScratchFolder base("watchdir_");
  std::string folder = base / "watch";
  ASSERT_EQ(PrepareWatchFolder(folder, 2), "");
  // 2027-01-03 07:12:05 UTC, shown in the host's local time.
  std::time_t start = 1798960325;
  std::tm local{};
  localtime_r(&start, &local);
  char expected[32];
  std::strftime(expected, sizeof expected, "%Y-%m-%d %H:%M:%S", &local);
  ASSERT_EQ(WriteCallFacts(folder, 2, "Kim Caller", start), "");
  EXPECT_EQ(ReadFile(folder + "/node2.info"),
            "caller=Kim Caller\nstart=" + std::string(expected) + "\n");
  EXPECT_EQ(Mode(folder + "/node2.info"), 0600u);
  RemoveCallFacts(folder, 2);
  EXPECT_FALSE(std::filesystem::exists(folder + "/node2.info"));
}

// A VPC_WATCH in minibbs's own environment would give every node's door
// the same socket: minibbs names each door's own instead.
TEST(WatchFolder, MinibbsOwnWatchSettingIsNotPassedOn) {
  std::string watch = "VPC_WATCH=/tmp/one.sock", clock = "VPC_CLOCK=1996-12-21T12:00:00";
  char* environment[] = {watch.data(), clock.data(), nullptr};
  EXPECT_EQ(PassedSettings(environment), std::vector<std::string>{clock});
}

}  // namespace
}  // namespace minibbs
