// Parsing a typed file specification into a full path, with what lies
// there, on a drive in memory.
#include "shell/file_spec.h"

#include "tests/shell/shell_fixture.h"

namespace {

using shelltest::ShellTest;

class FileSpecTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    drive->PutFile("SUB/DEEP/FOO.EXE", "x");
    drive->PutFile("SUB/TOOL.COM", "x");
    drive->PutFolder("LOCKED");
    drive->SetReadOnly({"LOCKED"}, true);
    ChangeTo("\\SUB\\DEEP");
  }
};

TEST_F(FileSpecTest, FullPathAndFlags) {
  // Files here carry the archive attribute (20h), which shows as 2000h.
  struct Case {
    const char* spec;
    uint16_t options;
    const char* fullPath;
    int16_t flags;
  } cases[] = {
      {"FOO.EXE", 0, "D:\\SUB\\DEEP\\FOO.EXE", 0x2026},
      {"  \tFOO.EXE", 0, "D:\\SUB\\DEEP\\FOO.EXE", 0x2026},  // leading blanks skipped
      {"NOTHERE.EXE", 0, "D:\\SUB\\DEEP\\NOTHERE.EXE", 0x06},
      {"FOO.*", 0, "D:\\SUB\\DEEP\\FOO.*", 0x07},  // a wildcard: no existence check
      {"..\\TOOL.COM", 0, "D:\\SUB\\TOOL.COM", 0x202E},
      {"d:..\\TOOL.COM", 0, "D:\\SUB\\TOOL.COM", 0x203E},  // drive upper-cased
      {"..\\", 0, "D:\\SUB\\", 0x1008},
      {"..", 0, "D:\\SUB\\", 0x1008},
      {"...", 0, "D:\\", 0x1008},  // three dots: two levels up, the root
      {"D:\\", 0, "D:\\", 0x1018},
      {"D:", 0, "D:\\SUB\\DEEP\\", 0x1010},
      {"\\SUB", 0, "D:\\SUB\\", 0x1008},           // a found folder becomes the directory
      {"\\SUB", kSpecFilesOnly, "D:\\SUB", 0x0C},  // unless only files count
      {"\\LOCKED", 0, "D:\\LOCKED\\", 0x1108},     // read-only folder: 100h
      {"LONGFILENAME.TEXT", 0, "D:\\SUB\\DEEP\\LONGFILE.TEX", 0x06},  // 8 and 3 kept
      {".X", 0, "", -3},
      {"..\\..X", 0, "", -3},
      {"1:FOO", 0, "", -4},
      {"Q:FOO", 0, "", -1},  // no such drive
      {"\\NOWHERE\\FOO", 0, "", -2},
      {"\\AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\\FOO", 0, "", -5},
  };
  for (const Case& c : cases) {
    PString spec(c.spec);
    ParsedName parts;
    EXPECT_EQ(ParseFileSpec(spec, c.options, parts), c.flags) << c.spec;
    EXPECT_EQ(spec.str(), c.fullPath) << c.spec;
    EXPECT_EQ(CurrentDirectory(), "SUB\\DEEP") << c.spec;  // put back after each look
  }
}

TEST_F(FileSpecTest, PartsOfTheName) {
  PString spec("..\\tool.com");
  ParsedName parts;
  ASSERT_GT(ParseFileSpec(spec, 0, parts), 0);
  EXPECT_EQ(parts.drive.str(), "D:");
  EXPECT_EQ(parts.directory.str(), "\\SUB\\");
  EXPECT_EQ(parts.name.str(), "tool");
  EXPECT_EQ(parts.extension.str(), ".com");
}

TEST_F(FileSpecTest, CriticalErrorHandlerOnlyForTheCall) {
  pc::FarPtr before = pc::GetVector(0x24);
  pc::FarPtr during{};
  // The attribute call goes through int 21h: look at int 24h from inside it.
  pc::FarPtr dos = pc::GetVector(0x21);
  pc::SetVector(0x21, pc::AllocateNativeStub([&](pc::Regs& r) {
                  if (r.ax == 0x4300) during = pc::GetVector(0x24);
                  pc::CallFar(dos, r);
                }));
  PString spec("\\LOCKED");
  ParsedName parts;
  ParseFileSpec(spec, 0, parts);
  pc::SetVector(0x21, dos);
  EXPECT_FALSE(during.segment == before.segment && during.offset == before.offset);
  pc::FarPtr after = pc::GetVector(0x24);
  EXPECT_EQ(after.segment, before.segment);
  EXPECT_EQ(after.offset, before.offset);
}

TEST_F(FileSpecTest, ACriticalErrorOnTheWayGivesMinusSix) {
  pc::FarPtr dos = pc::GetVector(0x21);
  // A drive that fails: the DOS asks int 24h during the find.
  pc::SetVector(0x21, pc::AllocateNativeStub([&](pc::Regs& r) {
                  if (r.ah() == 0x4E) {
                    pc::Regs critical;
                    critical.set_ah(0x38);  // read, ignore allowed
                    pc::CallInterrupt(0x24, critical);
                    EXPECT_EQ(critical.al(), 0);  // ignore
                  }
                  pc::CallFar(dos, r);
                }));
  PString spec("FOO.EXE");
  ParsedName parts;
  EXPECT_EQ(ParseFileSpec(spec, 0, parts), -6);
  EXPECT_EQ(spec.str(), "");
  pc::SetVector(0x21, dos);
  spec = PString("FOO.EXE");
  EXPECT_EQ(ParseFileSpec(spec, 0, parts), 0x2026);  // the note does not outlive the call
}

TEST_F(FileSpecTest, PathIsFileOnlyForFiles) {
  EXPECT_TRUE(PathIsFile("D:\\SUB\\TOOL.COM"));
  EXPECT_FALSE(PathIsFile("D:\\SUB"));
  EXPECT_FALSE(PathIsFile("D:\\SUB\\NONE.COM"));
}

}  // namespace
