// The facts a BBS writes beside a node's socket: the text, read back, and
// the file written whole.
#include "tools/nodewatch/node_info.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tests/support/files.h"

namespace nodewatch {
namespace {

TEST(NodeInfo, TextHoldsOneLinePerFactAndReadsBack) {
  EXPECT_EQ(FormatNodeInfo({"Kim Caller", "2027-01-03 07:12:05"}),
            "caller=Kim Caller\nstart=2027-01-03 07:12:05\n");
  // A line break or escape in a value cannot make a line of its own.
  EXPECT_EQ(FormatNodeInfo({"Kim\ncaller=Mallory\x1b", "x"}),
            "caller=Kim caller=Mallory \nstart=x\n");
  struct Case {
    const char* text;
    NodeInfo info;
  };
  const Case cases[] = {
      {"caller=Kim Caller\nstart=2027-01-03 07:12:05\n", {"Kim Caller", "2027-01-03 07:12:05"}},
      {"start=07:00\r\nnode=3\r\ncaller=A=B\r\n", {"A=B", "07:00"}},  // CR LF, more keys
      {"caller=\x82t\xE9", {"\x82t\xE9", ""}},  // code page 437, no last line end
      {"no facts here\n", {"", ""}},
      {"", {"", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseNodeInfo(c.text), c.info) << c.text;
  // A line too long to be a fact ends the reading.
  EXPECT_EQ(ParseNodeInfo("caller=x\n" + std::string(600, 'y') + "\nstart=z\n"),
            (NodeInfo{"x", ""}));
}

TEST(NodeInfo, PathBesideTheSocket) {
  EXPECT_EQ(InfoPathForSocket("/srv/bbs/watch/node1.sock"), "/srv/bbs/watch/node1.info");
  EXPECT_EQ(InfoPathForSocket("/srv/bbs/watch/node1"), "/srv/bbs/watch/node1.info");
}

TEST(NodeInfo, WrittenWholeWithOwnerOnlyAccessAndReplacedWhole) {
  testsupport::ScratchFolder folder("nodeinfo_");
  std::string path = folder / "node1.info";
  ASSERT_EQ(WriteNodeInfo(path, {"Kim Caller", "2027-01-03 07:12:05"}), "");
  EXPECT_EQ(testsupport::ReadFile(path), "caller=Kim Caller\nstart=2027-01-03 07:12:05\n");
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  // A reader that holds the old file open keeps reading the old one whole:
  // the new one is another file, renamed over it.
  std::ifstream old(path);
  ASSERT_EQ(WriteNodeInfo(path, {"Lou", "2027-01-03 08:00:00"}), "");
  std::string oldText((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
  EXPECT_EQ(oldText, "caller=Kim Caller\nstart=2027-01-03 07:12:05\n");
  EXPECT_EQ(ReadNodeInfo(path), (NodeInfo{"Lou", "2027-01-03 08:00:00"}));
  // Nothing else is left in the folder.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path))
    ++files;
  EXPECT_EQ(files, 1);
  EXPECT_FALSE(ReadNodeInfo(folder / "missing.info"));
  EXPECT_FALSE(ReadNodeInfo(folder.path.string())) << "a folder is no info file";
  EXPECT_NE(WriteNodeInfo(folder / "no/such/folder.info", {"x", "y"}), "");
}

}  // namespace
}  // namespace nodewatch
