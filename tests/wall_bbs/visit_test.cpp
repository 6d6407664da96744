// The real door executable as the BBS runs it for a node: its drop file and
// configuration made with pcefile in a BBS directory named by PCEXPRESS,
// the command line's switches, the macros in the wall's lines, and the
// records written back at the end.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kDoor = std::string(GLYPH_BUILD_DIR) + "/wall/glyphrack";
const std::string kPcefile = std::string(GLYPH_BUILD_DIR) + "/tools/pcefile/pcefile";

struct Folder {
  std::filesystem::path path;
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pceXXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~Folder() { std::filesystem::remove_all(path); }
  std::string File(const std::string& name) const { return (path / name).string(); }
};

// Runs a program in `folder` with exactly the given environment; its exit
// status, or -1 when it did not exit.
int RunProgramIn(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& environment, const std::string& folder) {
  pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> env;
    for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    execve(program.c_str(), argv.data(), env.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

int Pcefile(const Folder& folder, const std::vector<std::string>& args) {
  return RunProgramIn(kPcefile, args, {}, folder.path.string());
}

std::vector<std::string> Rows(const std::string& dump) {
  std::ifstream in(dump);
  std::vector<std::string> rows;
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  return rows;
}

bool ScreenHas(const std::vector<std::string>& rows, const std::string& text) {
  for (const std::string& row : rows) {
    if (row.find(text) != std::string::npos) return true;
  }
  return false;
}

std::string FieldShown(const Folder& folder, const std::string& kind, const std::string& file,
                       const std::string& field) {
  std::string out = folder.File("shown");
  pid_t child = fork();
  if (child == 0) {
    if (!freopen(out.c_str(), "w", stdout)) _exit(127);
    execl(kPcefile.c_str(), kPcefile.c_str(), kind.c_str(), folder.File(file).c_str(), "show",
          field.c_str(), nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  std::ifstream in(out);
  std::string line;
  std::getline(in, line);
  return line;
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
