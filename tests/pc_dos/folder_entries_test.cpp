// A kept folder's entries: a name is found as spelled, else as the smallest
// spelling that matches case-blind, however entries come and go; in a few
// entries looked through, and in many filed by their upper-case names.
#include "pc/dos/folder_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pc {
namespace {

std::string Found(const FolderEntries& entries, const std::string& name) {
  const ListedEntry* entry = FindEntry(entries, name);
  return entry ? entry->name : "(none)";
}

// The parameter: how many other entries the folder has besides those looked
// for (none, or enough that the names are filed from the first).
class FolderEntriesTest : public ::testing::TestWithParam<size_t> {};

TEST_P(FolderEntriesTest, ANameIsFoundAsSpelledElseTheSmallestCaseBlindMatch) {
  const size_t others = GetParam();
  FolderEntries entries;
  for (size_t i = 0; i < others; ++i)
    AppendEntry(entries, {"f" + std::to_string(i), EntryKind::kFile});
  EXPECT_EQ(entries.filed, others >= kFiledFrom);
  for (const char* name : {"door.dat", "DOOR.dat", "Door.DAT", "other", "doors.dat"})
    AddEntry(entries, {name, EntryKind::kFile});
  AddEntry(entries, {"door.dat", EntryKind::kFolder});  // already there: not added again
  EXPECT_EQ(entries.list.size(), others + 5);

  struct Case {
    const char* looked;
    const char* found;
  };
  const Case cases[] = {
      {"door.dat", "door.dat"}, {"Door.DAT", "Door.DAT"}, {"DOOR.DAT", "DOOR.dat"},
      {"OTHER", "other"},       {"door.da", "(none)"},    {"DOORS.DAT", "doors.dat"},
  };
  for (const Case& c : cases) EXPECT_EQ(Found(entries, c.looked), c.found) << c.looked;
  EXPECT_EQ(FindEntry(entries, "door.dat")->kind, EntryKind::kFile);

  // Removing entries (the last one moves into the place of each) leaves
  // every other one found.
  EXPECT_TRUE(RemoveEntry(entries, "DOOR.dat"));
  EXPECT_FALSE(RemoveEntry(entries, "DOOR.dat"));
  EXPECT_FALSE(RemoveEntry(entries, "DOOR.DAT"));  // no entry of exactly that spelling
  EXPECT_EQ(Found(entries, "DOOR.DAT"), "Door.DAT");
  EXPECT_TRUE(RemoveEntry(entries, "door.dat"));
  EXPECT_TRUE(RemoveEntry(entries, "other"));
  EXPECT_EQ(Found(entries, "door.dat"), "Door.DAT");
  EXPECT_EQ(Found(entries, "doors.DAT"), "doors.dat");
  EXPECT_EQ(Found(entries, "other"), "(none)");
  ASSERT_EQ(entries.list.size(), others + 2);
  AddEntry(entries, {"other", EntryKind::kFolder});
  EXPECT_EQ(FindEntry(entries, "OTHER")->kind, EntryKind::kFolder);
  EXPECT_TRUE(RemoveEntry(entries, "Door.DAT"));
  EXPECT_TRUE(RemoveEntry(entries, "doors.dat"));
  EXPECT_TRUE(RemoveEntry(entries, "other"));
  ASSERT_EQ(entries.list.size(), others);
  // The other entries, moved about by the removals, are each still found.
  for (size_t i = 0; i < others; ++i)
    EXPECT_EQ(Found(entries, "F" + std::to_string(i)), "f" + std::to_string(i));
  EXPECT_EQ(entries.byUpperName.size(), entries.filed ? others : 0u);
}

INSTANTIATE_TEST_SUITE_P(Others, FolderEntriesTest,
                         ::testing::Values(size_t(0), kFiledFrom - 1, kFiledFrom));

}  // namespace
}  // namespace pc
