// A host folder drive's listing of a folder is what the folder holds at
// that moment: a listing it keeps for a settled folder never hides a file
// made, removed or renamed right after it, by the drive or by another
// program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "host/drive_host_folder.h"
#include "host/drive_host_listing.h"
#include "tests/support/files.h"
#include "tests/support/wait_until.h"

namespace host {
namespace {

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST(DriveListing, AChangeRightAfterAListingIsSeenByTheNext) {
  testsupport::ScratchFolder scratch("listing-");
  std::ofstream(scratch / "a.txt") << "a";
  auto drive = MakeHostFolderDrive(scratch.path.string());
  ASSERT_TRUE(
      testsupport::WaitUntil([&] { return testsupport::FolderSettled(scratch.path.string()); },
                             std::chrono::seconds(5), std::chrono::milliseconds(100)));
  const pc::DrivePath root;
  ASSERT_EQ(drive->ListFolder(root), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(drive->ListFolder(root), std::vector<std::string>{"a.txt"});

  // Another program makes a file, in the same clock tick as the listing.
  std::ofstream(scratch / "B.TXT") << "b";
  EXPECT_EQ(Sorted(drive->ListFolder(root)), (std::vector<std::string>{"B.TXT", "a.txt"}));

  // The drive's own changes.
  ASSERT_EQ(drive->Rename({"a.txt"}, {"c.txt"}), pc::kErrNone);
  EXPECT_EQ(Sorted(drive->ListFolder(root)), (std::vector<std::string>{"B.TXT", "c.txt"}));
  ASSERT_EQ(drive->Delete({"B.TXT"}), pc::kErrNone);
  EXPECT_EQ(drive->ListFolder(root), std::vector<std::string>{"c.txt"});
  ASSERT_EQ(drive->MakeFolder({"SUB"}), pc::kErrNone);
  EXPECT_EQ(Sorted(drive->ListFolder(root)), (std::vector<std::string>{"SUB", "c.txt"}));
  // A change inside a subfolder is the subfolder's.
  std::ofstream(scratch / "SUB/d.txt") << "d";
  EXPECT_EQ(drive->ListFolder({"SUB"}), std::vector<std::string>{"d.txt"});
  std::remove((scratch / "c.txt").c_str());
  EXPECT_EQ(drive->ListFolder(root), std::vector<std::string>{"SUB"});
}

// How long ago, on the clock file times are stamped with, the folder last
// changed.
int64_t NsSinceChange(const struct stat& st) {
  timespec now;
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  auto ns = [](const timespec& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
  return ns(now) - std::max(ns(st.st_mtim), ns(st.st_ctim));
}

// Makes a file in the folder from another process, and waits for it.
void MakeFileElsewhere(const std::string& path) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    _exit(fd >= 0 && close(fd) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Checked by times (a host that cannot watch folders): on a file system
// that stamps times finer than seconds, a folder changed a few tenths of a
// second ago is already kept; another process's change right after is seen
// all the same.
TEST(DriveListing, AFolderChangedTenthsAgoIsKeptAndAChangeElsewhereIsSeen) {
  testsupport::ScratchFolder scratch("listing-");
  std::ofstream(scratch / "a.txt") << "a";
  const std::string folder = scratch.path.string();
  struct stat st;
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  if (st.st_mtim.tv_nsec == 0 || st.st_ctim.tv_nsec == 0)
    GTEST_SKIP() << "this file system stamps whole seconds";
  constexpr int64_t kTenthsNs = 300'000'000;
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] { return stat(folder.c_str(), &st) == 0 && NsSinceChange(st) > kTenthsNs; },
      std::chrono::seconds(5), std::chrono::milliseconds(10)));

  FolderListings listings(FolderListings::Checking::kByTimes);
  ASSERT_EQ(listings.List(folder), std::vector<std::string>{"a.txt"});
  std::shared_ptr<const pc::FolderEntries> kept = listings.Kept(folder);
  ASSERT_NE(kept, nullptr);
  ASSERT_EQ(kept->list.size(), 1u);
  EXPECT_EQ(kept->list.front().name, "a.txt");
  EXPECT_EQ(kept->list.front().kind, pc::EntryKind::kFile);

  MakeFileElsewhere(folder + "/B.TXT");
  EXPECT_EQ(listings.Kept(folder), nullptr);
  EXPECT_EQ(Sorted(listings.List(folder)), (std::vector<std::string>{"B.TXT", "a.txt"}));
  MakeFileElsewhere(folder + "/c.txt");
  EXPECT_EQ(Sorted(listings.List(folder)), (std::vector<std::string>{"B.TXT", "a.txt", "c.txt"}));
}

std::vector<std::string> NamesOf(const pc::FolderEntries& entries) {
  std::vector<std::string> names;
  for (const pc::ListedEntry& entry : entries.list) names.push_back(entry.name);
  return Sorted(names);
}

// Removes or makes names from another process, and waits for it.
void RunElsewhere(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0); }

// Watched: a folder is kept as soon as it is read, changed just before or
// not, and every name another process makes or removes afterwards is in
// the kept listing at the next look; a listing already handed out stays as
// it was.
TEST(DriveListing, AWatchedListingTakesInOthersChangesAsTheyAreMade) {
  testsupport::ScratchFolder scratch("listing-");
  const std::string folder = scratch.path.string();
  std::ofstream(scratch / "a.txt") << "a";
  FolderListings listings;
  ASSERT_EQ(listings.List(folder), std::vector<std::string>{"a.txt"});
  std::shared_ptr<const pc::FolderEntries> before = listings.Kept(folder);
  if (!before) GTEST_SKIP() << "this host cannot watch folders";

  MakeFileElsewhere(folder + "/B.TXT");
  RunElsewhere("rm " + folder + "/a.txt && mkdir " + folder + "/SUB");
  std::shared_ptr<const pc::FolderEntries> after = listings.Kept(folder);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(NamesOf(*after), (std::vector<std::string>{"B.TXT", "SUB"}));
  for (const pc::ListedEntry& entry : after->list) {
    // A new folder is known for one; what another new name is is left to a
    // look at it.
    EXPECT_EQ(entry.kind, entry.name == "SUB" ? pc::EntryKind::kFolder : pc::EntryKind::kMissing)
        << entry.name;
  }
  EXPECT_EQ(NamesOf(*before), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(Sorted(listings.List(folder)), (std::vector<std::string>{"B.TXT", "SUB"}));

  // The folder itself moved away: nothing is kept for its path.
  RunElsewhere("mv " + folder + "/SUB " + folder + "/OLD");
  ASSERT_EQ(listings.List(folder + "/OLD"), std::vector<std::string>{});
  RunElsewhere("mv " + folder + "/OLD " + folder + "/GONE");
  EXPECT_EQ(listings.Kept(folder + "/OLD"), nullptr);
}

// Two drives keep the same folder's listing (the process has one watcher,
// and one watch of the folder for both): when one goes, the other still
// hears of every change.
TEST(DriveListing, AListingOutlivesAnotherOfTheSameFolder) {
  testsupport::ScratchFolder scratch("listing-");
  const std::string folder = scratch.path.string();
  FolderListings kept;
  ASSERT_EQ(kept.List(folder), std::vector<std::string>{});
  if (!kept.Kept(folder)) GTEST_SKIP() << "this host cannot watch folders";
  {
    FolderListings gone;
    ASSERT_EQ(gone.List(folder), std::vector<std::string>{});
    MakeFileElsewhere(folder + "/a.txt");
    EXPECT_EQ(gone.List(folder), std::vector<std::string>{"a.txt"});
  }
  MakeFileElsewhere(folder + "/b.txt");
  std::shared_ptr<const pc::FolderEntries> now = kept.Kept(folder);
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(NamesOf(*now), (std::vector<std::string>{"a.txt", "b.txt"}));
}

// A folder reached through a link, with no kept listing above it: when the
// link is turned to another folder (which changes neither folder), the path
// leads elsewhere and the listing kept for it is not given.
TEST(DriveListing, AWatchedListingIsDroppedWhenItsPathLeadsElsewhere) {
  testsupport::ScratchFolder scratch("listing-");
  const std::string folder = scratch.path.string();
  RunElsewhere("mkdir " + folder + "/one " + folder + "/two && touch " + folder + "/one/1.txt " +
               folder + "/two/2.txt && ln -s one " + folder + "/link");
  FolderListings listings;
  ASSERT_EQ(listings.List(folder + "/link"), std::vector<std::string>{"1.txt"});
  if (!listings.Kept(folder + "/link")) GTEST_SKIP() << "this host cannot watch folders";
  RunElsewhere("ln -sfn two " + folder + "/link");
  EXPECT_EQ(listings.Kept(folder + "/link"), nullptr);
  EXPECT_EQ(listings.List(folder + "/link"), std::vector<std::string>{"2.txt"});
}

}  // namespace
}  // namespace host
