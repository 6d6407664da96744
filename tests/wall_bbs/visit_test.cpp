// The real door executable as the BBS runs it for a node: its drop file and
// configuration made with pcefile in a BBS directory named by PCEXPRESS,
// the command line's switches, the macros in the wall's lines, and the
// records written back at the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process_runner.h"

namespace {

const std::string kDoor = std::string(GLYPH_BUILD_DIR) + "/wall/glyphrack";
const std::string kPcefile = std::string(GLYPH_BUILD_DIR) + "/tools/pcefile/pcefile";

struct Folder : testsupport::ScratchFolder {
  Folder() : ScratchFolder("pce") {}
  std::string File(const std::string& name) const { return (path / name).string(); }
};

// Runs a program in `folder` with exactly the given environment; its exit
// status, or -1 when it did not exit.
int RunProgramIn(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& environment, const std::string& folder) {
  return testsupport::RunProgram(
      {.program = program, .args = args, .environment = environment, .folder = folder});
}

int Pcefile(const Folder& folder, const std::vector<std::string>& args) {
  return RunProgramIn(kPcefile, args, {}, folder.path.string());
}

std::vector<std::string> Rows(const std::string& dump) {
  return testsupport::Lines(testsupport::ReadFile(dump));
}

bool ScreenHas(const std::vector<std::string>& rows, const std::string& text) {
  for (const std::string& row : rows) {
    if (row.find(text) != std::string::npos) return true;
  }
  return false;
}

// The first line pcefile prints for the field.
std::string FieldShown(const Folder& folder, const std::string& kind, const std::string& file,
                       const std::string& field) {
  std::string out = testsupport::RunCapturing(
                        {.program = kPcefile, .args = {kind, folder.File(file), "show", field}})
                        .text;
  return out.substr(0, out.find('\n'));
}

class Visit : public ::testing::Test {
 protected:
  // A visit in the BBS directory as the current directory (the wall file
  // lives there too) with PCEXPRESS in the given form; the door's exit
  // status. The machine's clock moves only while the door waits, so the
  // key script's pauses are the minutes the visit takes, on any host.
  int Door(const std::vector<std::string>& args, const std::string& keys,
           const std::string& pcexpress) {
    return RunProgramIn(kDoor, args,
                        {"VPC_SCREEN=dump:" + dump, "VPC_KEYS=" + keys,
                         "VPC_CLOCK=1996-12-21T12:00:00,manual", "PCEXPRESS=" + pcexpress},
                        bbs.path.string());
  }
  Folder bbs;
  Folder screens;
  std::string dump = screens.File("screen");
};

// One caller's wall line greets every later viewer by name, and the minutes
// the visit took go back to the drop file.
TEST_F(Visit, WallLineGreetsEachViewerAndTheTimeGoesBack) {
  ASSERT_EQ(Pcefile(bbs, {"drop", "PCEDOOR.DA3", "set", "user=First Caller", "timeleft=30",
                          "local=1", "ansi=1"}),
            0);
  ASSERT_EQ(Pcefile(bbs, {"config", "EXPRESS.CF3", "set", "board=Test BBS"}), 0);
  ASSERT_EQ(Door({"-N3"}, "Hello @USERNAME@ on @BOARDNAME@{Wait:130}{Enter}", bbs.path.string()),
            0);
  EXPECT_EQ(FieldShown(bbs, "drop", "PCEDOOR.DA3", "timeleft"), "timeleft=28");

  ASSERT_EQ(Pcefile(bbs, {"drop", "PCEDOOR.DA3", "set", "user=Second Caller", "timeleft=10"}), 0);
  ASSERT_EQ(Door({"/n3", "/t"}, "{Wait:200}{Enter}", bbs.path.string() + "/"), 0);
  EXPECT_TRUE(ScreenHas(Rows(dump), "Hello Second Caller on Test BBS"));
  // -T: the minutes left go back as they came.
  EXPECT_EQ(FieldShown(bbs, "drop", "PCEDOOR.DA3", "timeleft"), "timeleft=10");
}

TEST_F(Visit, DosFormOfTheDirectoryAndNodeZero) {
  ASSERT_EQ(Pcefile(bbs, {"drop", "pcedoor.da0", "set", "user=Zero", "timeleft=5", "local=1"}), 0);
  ASSERT_EQ(Pcefile(bbs, {"config", "express.cf0", "set", "board=Zero BBS"}), 0);
  std::string dos = "C:" + bbs.path.string();
  for (char& c : dos) {
    if (c == '/') c = '\\';
  }
  ASSERT_EQ(Door({}, "@USERNAME@ @NODENR@ @TIMELEFT@{Wait:70}{Enter}", dos), 0);
  ASSERT_EQ(Door({}, "{Enter}", dos), 0);
  EXPECT_TRUE(ScreenHas(Rows(dump), "Zero 0 4"));
}

TEST_F(Visit, CommandLineErrorsAndHelp) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* shown;
  } cases[] = {
      {{"X"}, 1, "ERROR #1 Unknown or incorrect argument on command line."},
      {{"-N:5"}, 2, "ERROR #2 Invalid or missing value in -N:x. \"x\" should be 0..9"},
      {{"-?", "X"}, 0, " -?  This help screen switch"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Door(c.args, "{Enter}", bbs.path.string()), c.status) << c.shown;
    EXPECT_TRUE(ScreenHas(Rows(dump), c.shown)) << c.shown;
    // Nothing of the wall was shown or written.
    EXPECT_FALSE(std::filesystem::exists(bbs.path / "GLYPHRAC.DAT")) << c.shown;
  }
}

}  // namespace
