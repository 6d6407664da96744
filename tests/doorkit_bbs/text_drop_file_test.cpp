// The drop files of today's BBSes, read by the door through DOS in place of
// the kit's own files: each format as those BBSes write it, with its fields
// at their lines, the node, what a malformed or missing file does, and that
// nothing of the BBS's is read or written but the drop file.
#include "doorkit/bbs/text_drop_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "doorkit/bbs/bbs_files.h"
#include "doorkit/bbs/bbs_write_back.h"
#include "doorkit/bbs/command_line.h"
#include "doorkit/bbs/record_fields.h"
#include "doorkit/output/macros.h"
#include "doorkit/session.h"
#include "tests/doorkit_bbs/bbs_fixture.h"
#include "tests/support/door/door_fixture.h"

namespace {

// The files as the BBSes write them, one field a line.
const std::vector<std::string> kDoor32 = {
    "2",                  // telnet
    "7",                  // the socket handle
    "115200",             // speed
    "Harbour Light BBS",  // BBS name
    "42",                 // user record
    "Alice Liddell",      // real name
    "WhiteRabbit",        // alias
    "110",                // security level
    "57",                 // minutes left
    "1",                  // ANSI
    "4",                  // node
};

// The 52-line form; the first 31 lines are the older form.
const std::vector<std::string> kDoorSys = {
    "COM1:",  // 1 port
    "38400",  // 2 speed
    "8",      // 3 data bits
    "2",      // 4 node
    "19200",  // 5 locked speed
    "Y",
    "N",
    "Y",
    "Y",
    "Mona Wells",     // 10 full name
    "Riverbend, OR",  // 11 calling from
    "503 555-0142",   // 12 home phone
    "503 555-0143",   // 13 work phone
    "HUSH-HUSH",      // 14 password
    "120",            // 15 security level
    "311",            // 16 times on
    "02/28/1997",     // 17 last date called
    "5400",           // 18 seconds left
    "90",             // 19 minutes left
    "GR",             // 20 graphics
    "24",             // 21 page length
    "Y",              // 22 expert
    "1,2,5",          // 23 conferences
    "5",              // 24 conference left for the door
    "12/31/99",       // 25 expiry
    "17",             // 26 record number
    "Z",              // 27 protocol
    "12",             // 28 uploads
    "34",             // 29 downloads
    "56",             // 30 K downloaded today
    "9999",           // 31 daily K limit
    "07/04/71",       // 32 birth date
    "C:\\BBS\\MAIN",  // 33
    "C:\\BBS\\GEN",   // 34
    "Sid Sysop",      // 35 sysop's name
    "Moonbeam",       // 36 alias
    "04:00",          // 37 event time
    "Y",
    "N",
    "Y",
    "7",             // 41 default colour
    "0",             // 42 time credits
    "02/27/97",      // 43 last new files scan
    "19:02",         // 44 time of this call
    "22:45",         // 45 time of the last call
    "99",            // 46 max daily files
    "1",             // 47 files today
    "4096",          // 48 K uploaded
    "2048",          // 49 K downloaded
    "Writes haiku",  // 50 comment
    "8",             // 51 doors opened
    "77",            // 52 messages left
};

const std::vector<std::string> kDorInfo = {
    "Quiet Creek",      // BBS name
    "Dora",             // sysop's first name
    "Ops",              // sysop's last name
    "COM2",             // port
    "9600 BAUD,N,8,1",  // speed
    "0",                // reserved
    "Hal",              // first name
    "Stone",            // last name
    "Millbrook NY",     // city
    "1",                // graphics
    "30",               // security level
    "25",               // minutes left
    "-1",
};

std::string Joined(const std::vector<std::string>& lines, const std::string& end, size_t count) {
  std::string text;
  for (size_t i = 0; i < count && i < lines.size(); ++i) text += lines[i] + end;
  return text;
}
std::string Joined(const std::vector<std::string>& lines, const std::string& end) {
  return Joined(lines, end, lines.size());
}

std::vector<std::string> With(std::vector<std::string> lines, size_t lineNumber,
                              const std::string& text) {
  lines[lineNumber - 1] = text;
  return lines;
}

std::string Expand(const std::string& text) {
  PString s(text);
  ExpandMacros(s);
  return s.str();
}

std::string Trimmed(const std::string& row) { return row.substr(0, row.find_last_not_of(' ') + 1); }

uint8_t DropByte(uint16_t offset) {
  return RecordByte(DoorSession.dropRecord, kDropRecordSize, offset);
}
uint16_t DropWord(uint16_t offset) {
  return RecordWord(DoorSession.dropRecord, kDropRecordSize, offset);
}
int32_t DropDword(uint16_t offset) {
  return RecordDword(DoorSession.dropRecord, kDropRecordSize, offset);
}
std::string DropText(uint16_t offset) {
  return RecordString(DoorSession.dropRecord, kDropRecordSize, offset).str();
}

// A BBS folder that is also the kit's: the kit's own files for every node
// that could be read by mistake, a conference list and a call counter.
class TextDropFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int node = 0; node <= 9; ++node) {
      std::string n = std::to_string(node);
      ASSERT_EQ(RunPcefile({"drop", folder.File("PCEDOOR.DA" + n).string(), "set",
                            "user=Kit Record", "phone=555-KIT", "timeleft=5"}),
                0);
      ASSERT_EQ(RunPcefile({"config", folder.File("EXPRESS.CF" + n).string(), "set",
                            "board=Kit Board", "sysop=Kit Sysop"}),
                0);
    }
    ASSERT_EQ(RunPcefile({"confer", folder.File("CONFER.CFG").string(), "set", "name=Kit"}), 0);
    ASSERT_EQ(RunPcefile({"bbsdat", folder.File("BBS.DAT").string(), "set", "totalcalls=9"}), 0);
    kitFiles = FolderBytes();
  }

  // Boots with DROPFILE naming the file in the folder (the current
  // directory) and runs the command line; the level it ended with, or -1.
  int Parse(const std::string& name, const std::string& text,
            const std::vector<std::string>& args = {}) {
    folder.Write(name, text);
    return ParseNamed(name, args);
  }
  int ParseNamed(const std::string& dropFile, const std::vector<std::string>& args = {}) {
    BootWithCommandLine(LocalSeconds(12, 0, 0), args,
                        {"PCEXPRESS=" + folder.path.string(), "DROPFILE=" + dropFile},
                        folder.path.string());
    return ExitLevelOf(ParseCommandLine);
  }

  // Every file of the folder but the drop files, by name.
  std::map<std::string, std::string> FolderBytes() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path)) {
      std::string name = entry.path().filename().string();
      if (name.starts_with("DOOR") || name.starts_with("DORINFO") || name == "PCBOARD.SYS")
        continue;
      files[name] = folder.Read(name);
    }
    return files;
  }
  // The kit's files are all there, each as it was made.
  bool KitFilesAsTheyWere() const { return FolderBytes() == kitFiles; }

  BbsFolder folder;
  std::map<std::string, std::string> kitFiles;
};

TEST_F(TextDropFileTest, Door32FieldsAtTheirLines) {
  for (std::string end : {"\r\n", "\n"}) {
    ASSERT_EQ(Parse("DOOR32.SYS", Joined(kDoor32, end)), -1) << Trimmed(ScreenRow(2));
    EXPECT_TRUE(DoorSession.dropFileLoaded);
    EXPECT_TRUE(DoorSession.configLoaded);
    EXPECT_TRUE(DoorSession.textDropFile);
    EXPECT_FALSE(DoorSession.localMode);
    EXPECT_TRUE(DoorSession.ansiEnabled);
    EXPECT_EQ(DoorSession.timeLimit, 57);
    EXPECT_EQ(DoorSession.nodeNumber, 4);
    EXPECT_EQ(DropByte(1306), 1);  // COM1, where the edge put the socket
    EXPECT_EQ(DropByte(1384), 0);  // the UART driver
    EXPECT_EQ(Expand("@USERNAME@|@BOARDNAME@|@SECLEVELS@|@TIMELEFT@|@NODENR@|@BAUD@"),
              "WhiteRabbit|Harbour Light BBS|110|57|4|115200");
    // What DOOR32.SYS does not carry shows empty, whatever the kit's own
    // files in the BBS directory hold.
    EXPECT_EQ(Expand("[@PHONENR@|@LOCATION@|@SYSOP@|@CONFNAME@|@TOTALSCALLS@|@UPS@]"), "[|||||0]");
  }
}

TEST_F(TextDropFileTest, Door32RealNameWithoutAliasAndLocalComm) {
  std::vector<std::string> local = With(With(kDoor32, 1, "0"), 7, "");
  ASSERT_EQ(Parse("door32.sys", Joined(local, "\r\n")), -1) << Trimmed(ScreenRow(2));
  EXPECT_TRUE(DoorSession.localMode);
  EXPECT_EQ(DropByte(1383), 1);
  EXPECT_EQ(Expand("@USERNAME@"), "Alice Liddell");
  EXPECT_EQ(Expand("@BAUD@"), "Local");
}

TEST_F(TextDropFileTest, DoorSysFieldsAtTheirLines) {
  for (std::string end : {"\r\n", "\n"}) {
    ASSERT_EQ(Parse("DOOR.SYS", Joined(kDoorSys, end)), -1) << Trimmed(ScreenRow(2));
    EXPECT_FALSE(DoorSession.localMode);
    EXPECT_TRUE(DoorSession.ansiEnabled);
    EXPECT_EQ(DoorSession.timeLimit, 90);
    EXPECT_EQ(DoorSession.nodeNumber, 2);
    EXPECT_EQ(DropByte(1306), 1);
    EXPECT_EQ(DropDword(1307), 38400);
    EXPECT_EQ(DropDword(1311), 19200);
    EXPECT_EQ(DropText(0), "Moonbeam");
    EXPECT_EQ(DropText(31), "Riverbend, OR");
    EXPECT_EQ(DropText(78), "503 555-0142");
    EXPECT_EQ(DropWord(1143), 120);
    EXPECT_EQ(DropWord(1147), 311);
    EXPECT_EQ(DropText(103), "02/28/97");  // the record's date slot holds two year digits
    EXPECT_EQ(DropWord(1157), 24);
    EXPECT_EQ(DropByte(1315), 5);
    EXPECT_EQ(DropWord(1149), 12);
    EXPECT_EQ(DropWord(1151), 34);
    EXPECT_EQ(DropDword(1165), 56 * 1024);
    EXPECT_EQ(DropText(121), "07/04/71");
    EXPECT_EQ(DropText(94), "22:45");
    EXPECT_EQ(DropDword(1173), 4096 * 1024);
    EXPECT_EQ(DropDword(1177), 2048 * 1024);
    EXPECT_EQ(DropText(1205), "Writes haiku");
    EXPECT_EQ(DropWord(1139), 77);
    EXPECT_EQ(Expand("@SYSOP@|@BOARDNAME@"), "Sid Sysop|");
    // The password is kept nowhere.
    std::string record(reinterpret_cast<const char*>(DoorSession.dropRecord), kDropRecordSize);
    EXPECT_EQ(record.find("HUSH"), std::string::npos);
  }
}

TEST_F(TextDropFileTest, DoorSysOlderFormOf31Lines) {
  ASSERT_EQ(Parse("DOOR.SYS", Joined(kDoorSys, "\r\n", 31)), -1) << Trimmed(ScreenRow(2));
  EXPECT_EQ(Expand("@USERNAME@|@SYSOP@|@TIMELEFT@|@NODENR@"), "Mona Wells||90|2");
  EXPECT_EQ(DropText(121), "");  // the birth date came with the longer form
  EXPECT_EQ(DropDword(1173), 0);
}

TEST_F(TextDropFileTest, DoorSysGraphicsAndLocalPort) {
  struct Case {
    std::string graphics;
    bool ansi;
  } cases[] = {{"GR", true}, {"rip", true}, {"NG", false}, {"7E", false}};
  for (const Case& c : cases) {
    ASSERT_EQ(Parse("DOOR.SYS", Joined(With(With(kDoorSys, 20, c.graphics), 1, "COM0:"), "\r\n")),
              -1);
    EXPECT_EQ(DoorSession.ansiEnabled, c.ansi) << c.graphics;
    EXPECT_TRUE(DoorSession.localMode) << c.graphics;
  }
}

TEST_F(TextDropFileTest, DorInfoFieldsAtTheirLinesAndItsNode) {
  for (std::string end : {"\r\n", "\n"}) {
    ASSERT_EQ(Parse("DORINFO3.DEF", Joined(kDorInfo, end)), -1) << Trimmed(ScreenRow(2));
    EXPECT_FALSE(DoorSession.localMode);
    EXPECT_TRUE(DoorSession.ansiEnabled);
    EXPECT_EQ(DoorSession.timeLimit, 25);
    EXPECT_EQ(DoorSession.nodeNumber, 3);
    EXPECT_EQ(DropByte(1306), 2);
    EXPECT_EQ(Expand("@BOARDNAME@|@SYSOP@|@USERNAME@|@LOCATION@|@SECLEVELS@|@BAUD@|@NODENR@"),
              "Quiet Creek|Dora Ops|Hal Stone|Millbrook NY|30|9600|3");
  }
}

TEST_F(TextDropFileTest, TheNodeSwitchWinsOverTheFile) {
  struct Case {
    std::string name;
    std::string text;
  } cases[] = {{"DOOR32.SYS", Joined(kDoor32, "\r\n")},
               {"DOOR.SYS", Joined(kDoorSys, "\r\n")},
               {"DORINFO1.DEF", Joined(kDorInfo, "\r\n")}};
  for (const Case& c : cases) {
    ASSERT_EQ(Parse(c.name, c.text, {"-N7"}), -1) << c.name;
    EXPECT_EQ(DoorSession.nodeNumber, 7) << c.name;
    EXPECT_EQ(Expand("@NODENR@|@USERNAME@"),
              "7|" + std::string(c.name == "DOOR32.SYS" ? "WhiteRabbit"
                                 : c.name == "DOOR.SYS" ? "Moonbeam"
                                                        : "Hal Stone"))
        << c.name;
  }
}

TEST_F(TextDropFileTest, NothingOfTheKitsIsWrittenAndTheDropFileStaysAsItWas) {
  std::string text = Joined(kDoor32, "\r\n");
  ASSERT_EQ(Parse("DOOR32.SYS", text), -1);
  DoorSession.timeLimit = 1;
  WriteBackBbsFiles();
  EXPECT_FALSE(LoadConference(1));
  EXPECT_EQ(folder.Read("DOOR32.SYS"), text);
  EXPECT_TRUE(KitFilesAsTheyWere());
}

TEST_F(TextDropFileTest, FilesThatEndTheDoor) {
  struct Case {
    std::string name;
    std::string text;
    std::string message;  // after "Drop file NAME "
  } cases[] = {
      {"DOOR32.SYS", Joined(kDoor32, "\r\n", 10), "has 10 lines; DOOR32.SYS has 11"},
      {"DOOR32.SYS", "", "has 0 lines; DOOR32.SYS has 11"},
      {"DOOR.SYS", Joined(kDoorSys, "\r\n", 30),
       "has 30 lines; DOOR.SYS has 52 (or 31 in its older form)"},
      {"DORINFO1.DEF", Joined(kDorInfo, "\n", 12), "has 12 lines; DORINFOn.DEF has 13"},
      {"DOOR32.SYS", Joined(With(kDoor32, 1, "3"), "\r\n"), "line 1 (comm type) is not 0, 1 or 2"},
      {"DOOR32.SYS", Joined(With(kDoor32, 2, "COM1"), "\r\n"),
       "line 2 (comm handle) is not a descriptor number"},
      {"DOOR32.SYS", Joined(With(kDoor32, 9, "lots"), "\r\n"),
       "line 9 (minutes left) is not a whole number"},
      {"DOOR32.SYS", Joined(With(kDoor32, 11, "256"), "\r\n"),
       "line 11 (node) is out of range (0 to 255)"},
      {"DOOR.SYS", Joined(With(kDoorSys, 1, "LPT1:"), "\r\n"),
       "line 1 (comm port) is not COM0: to COM255:"},
      {"DOOR.SYS", Joined(With(kDoorSys, 19, ""), "\r\n"),
       "line 19 (minutes left) is not a whole number"},
      {"DORINFO1.DEF", Joined(With(kDorInfo, 10, "ANSI"), "\r\n"),
       "line 10 (graphics) is not a whole number"},
      {"PCBOARD.SYS", Joined(kDoor32, "\r\n"), "is not DOOR32.SYS, DOOR.SYS or DORINFOn.DEF"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(folder.File(c.name));
    EXPECT_EQ(Parse(c.name, c.text), kDropFileErrorLevel) << c.message;
    EXPECT_EQ(Trimmed(ScreenRow(2)), "Drop file " + c.name + " " + c.message);
    EXPECT_EQ(Trimmed(ScreenRow(3)), "Error code: 3") << c.message;
    EXPECT_FALSE(DoorSession.dropFileLoaded) << c.message;
    EXPECT_TRUE(KitFilesAsTheyWere()) << c.message;
  }
}

TEST_F(TextDropFileTest, AFileThatCannotBeRead) {
  struct Case {
    std::string dropFile;
    std::string problem;
  } cases[] = {
      {"DOOR32.SYS", "the file is not there"},
      {"NOWHERE\\DOOR.SYS", "its folder or drive is not there"},
      {"Q:\\DORINFO1.DEF", "its folder or drive is not there"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseNamed(c.dropFile), kDropFileErrorLevel) << c.dropFile;
    EXPECT_EQ(Trimmed(ScreenRow(2)), "Drop file " + c.dropFile + " cannot be read: " + c.problem);
    EXPECT_EQ(Trimmed(ScreenRow(3)), "Error code: 3");
  }
}

TEST_F(TextDropFileTest, WithoutTheVariableTheKitsOwnFiles) {
  BootWithCommandLine(LocalSeconds(12, 0, 0), {"-N3"}, {"PCEXPRESS=" + folder.path.string()});
  ASSERT_EQ(ExitLevelOf(ParseCommandLine), -1);
  EXPECT_FALSE(DoorSession.textDropFile);
  EXPECT_EQ(Expand("@USERNAME@|@BOARDNAME@|@CONFNAME@|@TOTALSCALLS@"),
            "Kit Record|Kit Board|Kit|9");
}

}  // namespace
