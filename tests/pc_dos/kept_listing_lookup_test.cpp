// DOS names found through the listings a host folder drive keeps: a lookup
// right after a change, made by DOS itself or by another program, finds
// what the folders hold then, never what a kept listing last showed.
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "tests/pc_dos/dos_fixture.h"
#include "tests/support/files.h"
#include "tests/support/wait_until.h"

namespace dostest {
namespace {

using FolderStep = std::function<void(const std::string& folder)>;

struct Change {
  const char* what;
  FolderStep change;
  const char* after;  // what the lookup gives then: the file's bytes, or "!" and the DOS error
  FolderStep prepare = nullptr;  // before the folders settle
};

// Both ways of checking a kept listing: by watching the folders, and by
// their times where the host cannot watch.
class KeptListingTest : public DosTest,
                        public ::testing::WithParamInterface<host::FolderListings::Checking> {
 protected:
  std::shared_ptr<pc::DosDrive> MakeDriveD() override {
    drive = host::MakeHostFolderDrive(folder.path, GetParam());
    return drive;
  }
  std::shared_ptr<pc::DosDrive> drive;
};

// Each case has a folder of its own; the file looked up is
// "CASEn\BBS\NODE1\DOOR.DAT" in DOS's spelling, "casen/bbs/node1/door.dat"
// on the host, holding "first".
TEST_P(KeptListingTest, ALookupRightAfterAChangeSeesTheChange) {
  const Change changes[] = {
      {"another program removes the file",
       [](const std::string& f) { unlink((f + "/bbs/node1/door.dat").c_str()); }, "!2"},
      {"another program puts a file of another spelling that sorts first beside it",
       [](const std::string& f) { WriteHostFile(f + "/bbs/node1/DOOR.dat", "second"); }, "second"},
      {"another program puts a folder of another spelling that sorts first on the path",
       [](const std::string& f) {
         std::filesystem::create_directories(f + "/bbs/Node1");
         WriteHostFile(f + "/bbs/Node1/door.dat", "other folder");
       },
       "other folder"},
      {"another process moves a folder on the path away and puts another in its place",
       [](const std::string& f) {
         std::string command = "mv " + f + "/bbs " + f + "/old && mkdir -p " + f +
                               "/bbs/node1 && printf moved > " + f + "/bbs/node1/door.dat";
         ASSERT_EQ(std::system(command.c_str()), 0);
       },
       "moved"},
      {"another program puts a file in the place of a folder on the path",
       [](const std::string& f) {
         std::filesystem::remove_all(f + "/bbs/node1");
         WriteHostFile(f + "/bbs/node1", "a file");
       },
       "!3"},
      {"another program puts a link to another folder in the place of one on the path",
       [](const std::string& f) {
         std::filesystem::create_directories(f + "/elsewhere");
         WriteHostFile(f + "/elsewhere/door.dat", "linked");
         std::filesystem::remove_all(f + "/bbs/node1");
         std::filesystem::create_directory_symlink(f + "/elsewhere", f + "/bbs/node1");
       },
       "linked"},
      {"another program puts a file in the place of the folder a link on the path leads to",
       [](const std::string& f) {
         std::filesystem::remove_all(f + "/target");
         WriteHostFile(f + "/target", "a file");
       },
       "!3",
       [](const std::string& f) {
         std::filesystem::rename(f + "/bbs/node1", f + "/target");
         std::filesystem::create_directory_symlink(f + "/target", f + "/bbs/node1");
       }},
      {"DOS removes the file",
       [](const std::string& f) {
         std::string name = f.substr(f.rfind('/') + 1) + "\\BBS\\NODE1\\DOOR.DAT";
         ASSERT_FALSE(DosWithName(0x4100, name).carry());
       },
       "!2"},
      {"DOS moves the folder on the path away and makes a new one in its place",
       [](const std::string& f) {
         std::string base = f.substr(f.rfind('/') + 1) + "\\BBS\\";
         ASSERT_FALSE(Rename(base + "NODE1", base + "OLD").carry());
         ASSERT_FALSE(DosWithName(0x3900, base + "NODE1").carry());
       },
       "!2"},
  };
  std::vector<std::string> cases;
  for (size_t i = 0; i < std::size(changes); ++i) {
    std::string f = folder / ("case" + std::to_string(i));
    std::filesystem::create_directories(f + "/bbs/node1");
    WriteHostFile(f + "/bbs/node1/door.dat", "first");
    if (changes[i].prepare) changes[i].prepare(f);
    cases.push_back(f);
  }
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        for (const std::string& f : cases)
          if (!testsupport::FolderSettled(folder.path) || !testsupport::FolderSettled(f) ||
              !testsupport::FolderSettled(f + "/bbs") ||
              !testsupport::FolderSettled(f + "/bbs/node1"))
            return false;
        return true;
      },
      std::chrono::seconds(10), std::chrono::milliseconds(100)));
  for (size_t i = 0; i < std::size(changes); ++i) {
    const Change& c = changes[i];
    const std::string caseName = "CASE" + std::to_string(i);
    const std::string name = caseName + "\\BBS\\NODE1\\DOOR.DAT";
    // Found case-blind: each folder along the path is listed, and kept.
    ASSERT_EQ(ReadVia(name), "first") << c.what;
    ASSERT_EQ(ReadVia(name), "first") << c.what;
    const std::string caseFolder = "case" + std::to_string(i);
    for (const pc::DrivePath& kept :
         {pc::DrivePath{}, pc::DrivePath{caseFolder}, pc::DrivePath{caseFolder, "bbs"},
          pc::DrivePath{caseFolder, "bbs", "node1"}})
      ASSERT_NE(drive->KeptListing(kept, 0), nullptr) << c.what << ": " << kept.size();
    c.change(cases[i]);
    EXPECT_EQ(ReadVia(name), c.after) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Checking, KeptListingTest,
                         ::testing::Values(host::FolderListings::Checking::kWatchWherePossible,
                                           host::FolderListings::Checking::kByTimes),
                         [](const ::testing::TestParamInfo<host::FolderListings::Checking>& p) {
                           return p.param == host::FolderListings::Checking::kByTimes
                                      ? std::string("ByTimes")
                                      : std::string("Watched");
                         });

}  // namespace
}  // namespace dostest
