// A host folder drive's listing of a folder is what the folder holds at
// that moment: a listing it keeps for a settled folder never hides a file
// made, removed or renamed right after it, by the drive or by another
// program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "host/drive_host_folder.h"
#include "tests/support/files.h"
#include "tests/support/wait_until.h"

namespace host {
namespace {

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The folder's times are more than a second old: a listing of it may be
// kept from now on.
bool Settled(const std::string& folder) {
  struct stat st;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return stat(folder.c_str(), &st) == 0 && st.st_ctim.tv_sec + 2 <= now.tv_sec &&
         st.st_mtim.tv_sec + 2 <= now.tv_sec;
}

TEST(DriveListing, AChangeRightAfterAListingIsSeenByTheNext) {
  testsupport::ScratchFolder scratch("listing-");
  std::ofstream(scratch / "a.txt") << "a";
  auto drive = MakeHostFolderDrive(scratch.path.string());
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Settled(scratch.path.string()); },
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

}  // namespace
}  // namespace host
