// The text macros with the session's records, the conference list and the
// call counter behind them, and their stop rules.
#include "doorkit/output/macros.h"

#include <gtest/gtest.h>

#include <string>

#include "doorkit/bbs/bbs_fields.h"
#include "doorkit/bbs/bbs_files.h"
#include "doorkit/bbs/record_fields.h"
#include "doorkit/output/output.h"
#include "doorkit/session.h"
#include "pc/runtime/file_mode.h"
#include "pc/runtime/io_result.h"
#include "tests/doorkit_bbs/bbs_fixture.h"
#include "tests/support/door/door_fixture.h"

namespace {

void SetDropText(uint16_t offset, const std::string& text) {
  SetRecordString(DoorSession.dropRecord, kDropRecordSize, offset, 255, PString(text));
}
void SetDropWord(uint16_t offset, uint16_t value) {
  SetRecordWord(DoorSession.dropRecord, kDropRecordSize, offset, value);
}
void SetDropDword(uint16_t offset, int32_t value) {
  SetDropWord(offset, uint16_t(uint32_t(value)));
  SetDropWord(uint16_t(offset + 2), uint16_t(uint32_t(value) >> 16));
}

class MacroTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* conferences[] = {"Main", "Games"};
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(RunPcefile({"confer", folder.File("CONFER.CFG").string(), "--record",
                            std::to_string(i), "set", std::string("name=") + conferences[i]}),
                0);
    }
    ASSERT_EQ(RunPcefile({"bbsdat", folder.File("BBS.DAT").string(), "set", "totalcalls=123456",
                          "todaycalls=65535"}),
              0);
    BootWithCommandLine(LocalSeconds(9, 5, 7), {}, {"PCEXPRESS=" + folder.path.string()});
    FindBbsDirectory();
    // Local, as start-up leaves a visit: no carrier to watch.
    DoorSession.carrierCheck = false;
    SetDropText(0, "J Random");
    SetDropText(31, "Springfield");
    SetDropText(78, "555-0199");
    SetDropText(94, "21:14");
    SetDropText(103, "12-20-96");
    SetDropWord(1139, 11);
    SetDropWord(1141, 12);
    SetDropWord(1143, 100);
    SetDropWord(1145, 3);
    SetDropWord(1147, 65535);
    SetDropWord(1149, 14);
    SetDropWord(1151, 15);
    SetDropWord(1153, 16);
    SetDropWord(1155, 2);
    SetDropWord(1159, 3);
    SetDropWord(1161, 90);
    SetDropWord(1260, 1700);
    SetDropWord(1262, 1800);
    SetDropDword(1165, 70000);
    SetDropDword(1173, -1);
    SetDropDword(1177, 2147483647);
    SetDropDword(1307, 28800);
    DoorSession.dropRecord[1315] = 2;
    DoorSession.dropRecord[1316] = 4;
    SetDropWord(1317, uint16_t(-3));
    SetRecordString(DoorSession.configRecord, kConfigRecordSize, 501, 30, PString("Test BBS"));
    SetRecordString(DoorSession.configRecord, kConfigRecordSize, 532, 255, PString("The Sysop"));
    SetRecordString(DoorSession.configRecord, kConfigRecordSize, 5271, 255, PString("Shelbyville"));
    SetRecordString(DoorSession.configRecord, kConfigRecordSize, 1232 + 16 * 3, 15,
                    PString("Amiga"));
  }

  static std::string Expanded(const std::string& text) {
    PString t(text);
    ExpandMacros(t);
    return t.str();
  }

  BbsFolder folder;
};

TEST_F(MacroTest, EveryMacroOnce) {
  struct Case {
    const char* text;
    const char* value;
  } cases[] = {
      {"@USERNAME@", "J Random"},
      {"@LOCATION@", "Springfield"},
      {"@BOARDNAME@", "Test BBS"},
      {"@SYSOP@", "The Sysop"},
      {"@BBSLOCATION@", "Shelbyville"},
      {"@KITVERSION@", "2.67"},
      {"@SECLEVELS@", "100"},
      {"@PHONENR@", "555-0199"},
      {"@LASTTIME@", "21:14"},
      {"@LASTDATE@", "12-20-96"},
      {"@LASTCONF@", "3"},
      {"@MPOSTED@", "11"},
      {"@MRECIVED@", "12"},
      {"@UPS@", "14"},
      {"@DOWNS@", "15"},
      {"@RATIO@", "16"},
      {"@RATIOTYPE@", "bytes only"},
      {"@COMPUTERTYPE@", "Amiga"},
      {"@TIMEDAY@", "90"},
      {"@TOPUPCPS@", "1700"},
      {"@TOPDOWNCPS@", "1800"},
      {"@DOWNBDAY@", "70000"},
      {"@UPK@", "-1"},  // 32-bit fields are signed
      {"@DOWNK@", "2147483647"},
      {"@CONFNAME@", "Games"},
      {"@CALLS@", "65535"},  // 16-bit fields are not
      {"@TIMELEFT@", "-3"},  // but the minutes left are
      {"@DATE@", "Sat 1996-12-21"},
      {"@TIME@", "9:05:07"},
      {"@NODENR@", "4"},
      {"@TOTALSCALLS@", "123456"},
      {"@TODAYCALLS@", "65535"},
      {"@BAUD@", "Local"},
      {"@MOREOFF@", ""},
      {"@MOREON@", ""},
      {"@CLREOL@", "\x1b[0K"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Expanded(c.text), c.value) << c.text;
    EXPECT_EQ(Expanded(std::string("<") + c.text + ">"), std::string("<") + c.value + ">")
        << c.text;
  }
  DoorSession.localMode = false;
  EXPECT_EQ(Expanded("@BAUD@ @MOREON@x"), "28800 x");
  // The call counter is read granting others to read it, and that mode stays.
  EXPECT_EQ(pc::fileMode, 0x22);
}

TEST_F(MacroTest, NamesAndStopRules) {
  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      {"Hi @username@!", "Hi J Random!"},
      {"@UserName@ on @boardname@", "J Random on Test BBS"},
      {"@X0CHello @USERNAME@", "@X0CHello @USERNAME@"},
      {"mail me: a@b.c, @SYSOP@", "mail me: a@b.c, @SYSOP@"},
      {"@NOPE@ @USERNAME@", "@NOPE@ @USERNAME@"},
      {"@USERNAME@ @NOPE@ @SYSOP@", "J Random @NOPE@ @SYSOP@"},
      {"@CLREOL@@CLREOL@x", "\x1b[0K@CLREOL@x"},
      {"@clreol@", "@clreol@"},  // only in capitals
      {"@USERNAME", "@USERNAME"},
      {"trailing @", "trailing @"},
      {"@@USERNAME@", "@@USERNAME@"},
      {"@MOREON@x", "x"},
      {"a@MOREOFF@@USERNAME@b", "aJ Randomb"},
  };
  for (const Case& c : cases) EXPECT_EQ(Expanded(c.text), c.result) << c.text;
}

// Values are never expanded again: a name that holds "@", or a whole macro,
// is shown as it stands and the scan goes on behind it.
TEST_F(MacroTest, ValuesAreNotExpandedAgain) {
  SetDropText(0, "@USERNAME@");
  EXPECT_EQ(Expanded("@USERNAME@ @USERNAME@ @SYSOP@"), "@USERNAME@ @USERNAME@ The Sysop");
  SetDropText(0, "J@ck");
  EXPECT_EQ(Expanded("@USERNAME@ of @BOARDNAME@"), "J@ck of Test BBS");
  SetRecordString(DoorSession.configRecord, kConfigRecordSize, 501, 30, PString("@CLS@@TIME@"));
  EXPECT_EQ(Expanded("@BOARDNAME@"), "@CLS@@TIME@");
}

TEST_F(MacroTest, LongValuesAreCutAt255) {
  SetDropText(0, std::string(30, 'N'));
  EXPECT_EQ(Expanded("@USERNAME@ has joined"), std::string(30, 'N') + " has joined");
  std::string filler(240, '.');
  std::string result = Expanded(filler + "@USERNAME@ has joined");
  EXPECT_EQ(result, filler + std::string(15, 'N'));
  EXPECT_EQ(Expanded(filler + "@USERNAME@@USERNAME@"), filler + std::string(15, 'N'));
  // A length byte beyond the name's slot still gives at most 30.
  DoorSession.dropRecord[0] = 200;
  EXPECT_EQ(Expanded("@USERNAME@"), std::string(30, 'N'));
}

TEST_F(MacroTest, OutOfRangeTypesGiveNothing) {
  struct Case {
    uint16_t offset;
    uint16_t value;
    const char* text;
    const char* result;
  } cases[] = {
      {1155, 0, "@RATIOTYPE@", "files+bytes"}, {1155, 1, "@RATIOTYPE@", "files only"},
      {1155, 3, "@RATIOTYPE@", "disabled"},    {1155, 4, "@RATIOTYPE@", ""},
      {1155, 65535, "@RATIOTYPE@", ""},        {1159, 0, "@COMPUTERTYPE@", ""},
      {1159, 872, "@COMPUTERTYPE@", "Last"},  // the last entry that fits the record
      {1159, 873, "@COMPUTERTYPE@", ""},       {1159, 65535, "@COMPUTERTYPE@", ""},
  };
  SetRecordString(DoorSession.configRecord, kConfigRecordSize, 1232 + 16 * 872, 15,
                  PString("Last"));
  SetRecordString(DoorSession.configRecord, kConfigRecordSize, 1232 + 16 * 873, 10, PString("Cut"));
  for (const Case& c : cases) {
    SetDropWord(c.offset, c.value);
    EXPECT_EQ(Expanded(c.text), c.result) << c.text << " " << c.value;
  }
}

TEST_F(MacroTest, ClsClearsTheScreenBeforeTheTextIsShown) {
  WriteText(PString("\x1b[5;1Hold text"));
  WriteText(PString("Hello@CLS@World"));
  EXPECT_EQ(ScreenRow(1).substr(0, 11), "HelloWorld ");
  EXPECT_EQ(ScreenRow(5), std::string(80, ' '));
}

// The BBS's counter and conference files broken, missing or held: each
// macro gives nothing, the visit goes on, and an I/O error the door itself
// had not read yet is still there for it.
TEST_F(MacroTest, BrokenCounterAndConferenceFilesGiveNothing) {
  const std::string both = "[@TOTALSCALLS@|@TODAYCALLS@]";
  folder.Write("BBS.DAT", std::string(138, '\x01'));  // one byte short
  EXPECT_EQ(Expanded(both), "[|]");
  {
    constexpr uint8_t kReadDenyAll = 0x10;
    folder.Write("BBS.DAT", std::string(139, '\0'));
    FileHolder holder(folder.File("BBS.DAT"), kReadDenyAll);
    ASSERT_TRUE(holder.holding());
    EXPECT_EQ(Expanded(both), "[|]");
  }
  EXPECT_EQ(Expanded(both), "[0|0]");
  std::filesystem::remove(folder.File("BBS.DAT"));
  EXPECT_EQ(Expanded(both), "[|]");

  // Conference 2 is the second record; 3 lies beyond the list's end.
  EXPECT_EQ(Expanded("@CONFNAME@"), "Games");
  DoorSession.dropRecord[1315] = 3;
  EXPECT_EQ(Expanded("[@CONFNAME@]"), "[]");
  DoorSession.dropRecord[1315] = 201;
  EXPECT_EQ(Expanded("[@CONFNAME@]"), "[]");
  DoorSession.dropRecord[1315] = 0;
  std::filesystem::remove(folder.File("CONFER.CFG"));
  EXPECT_EQ(Expanded("[@CONFNAME@]"), "[]");

  pc::ioChecks = false;
  pc::SetIoError(2);
  EXPECT_EQ(Expanded("[@TOTALSCALLS@@CONFNAME@]"), "[]");
  EXPECT_EQ(pc::IoResult(), 2);
  pc::ioChecks = true;
}

}  // namespace
