// The drop file, the node configuration and the conference list: where the
// door looks for them, what it reads from them, and what goes back at exit.
#include "doorkit/bbs/bbs_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doorkit/bbs/bbs_fields.h"
#include "doorkit/bbs/bbs_write_back.h"
#include "doorkit/bbs/record_fields.h"
#include "doorkit/input/key_wait.h"
#include "doorkit/input/time_left.h"
#include "doorkit/session.h"
#include "doorkit/start_door.h"
#include "pc/core/clock.h"
#include "pc/runtime/exit.h"
#include "pc/runtime/file_mode.h"
#include "pc/runtime/program.h"
#include "tests/doorkit_bbs/bbs_fixture.h"
#include "tests/support/door/door_fixture.h"

namespace {

constexpr int64_t kNsPerMinute = 60'000'000'000;

std::string Env(const std::string& value) { return "PCEXPRESS=" + value; }

void MakeDrop(const BbsFolder& folder, const std::string& name,
              const std::vector<std::string>& fields) {
  std::vector<std::string> args{"drop", folder.File(name).string(), "set"};
  args.insert(args.end(), fields.begin(), fields.end());
  ASSERT_EQ(RunPcefile(args), 0);
}

void MakeConfig(const BbsFolder& folder, const std::vector<std::string>& fields) {
  std::vector<std::string> args{"config", folder.File("EXPRESS.CF0").string(), "set"};
  args.insert(args.end(), fields.begin(), fields.end());
  ASSERT_EQ(RunPcefile(args), 0);
}

PString DropText(uint16_t offset) {
  return RecordString(DoorSession.dropRecord, kDropRecordSize, offset);
}

TEST(BbsDirectory, EveryFormOfTheVariableFindsTheFiles) {
  BbsFolder folder;
  MakeDrop(folder, "pcedoor.da0", {"user=Found"});  // names match case-blind
  std::string host = folder.path.string();
  std::string dos = folder.DosName();
  struct Case {
    std::string value;
    std::string directory;
  } cases[] = {
      {dos, dos + "\\"},
      {dos + "\\", dos + "\\"},
      {host, host + "\\"},
      {host + "/", host + "/"},
  };
  for (const Case& c : cases) {
    BootWithCommandLine(LocalSeconds(12, 0, 0), {}, {Env(c.value)});
    FindBbsDirectory();
    EXPECT_EQ(DoorSession.bbsDirectory.str(), c.directory);
    EXPECT_EQ(NodeFileName(kDropFileBase).str(), c.directory + "PCEDOOR.DA0");
    ReadDropFile();
    EXPECT_TRUE(DoorSession.dropFileLoaded) << c.value;
    EXPECT_EQ(DropText(0).str(), "Found") << c.value;
  }
}

TEST(BbsDirectory, WithoutTheVariableTheCurrentDirectory) {
  BbsFolder folder;
  MakeDrop(folder, "PCEDOOR.DA0", {"user=Here"});
  for (std::vector<std::string> env : {std::vector<std::string>{}, {Env("")}}) {
    BootWithCommandLine(LocalSeconds(12, 0, 0), {}, env, folder.path.string());
    FindBbsDirectory();
    EXPECT_EQ(DoorSession.bbsDirectory.str(), "");
    ReadDropFile();
    EXPECT_EQ(DropText(0).str(), "Here");
  }
}

// A directory too long for a DOS name is never cut into another file's name.
TEST(BbsDirectory, TooLongADirectoryReadsNothing) {
  BbsFolder folder;
  std::string deep = folder.path.string();
  while (deep.size() < 75) deep += "/d";
  std::filesystem::create_directories(deep);
  ASSERT_EQ(RunPcefile({"drop", deep + "/PCEDOOR.DA0", "set", "user=Deep"}), 0);
  BootWithCommandLine(LocalSeconds(12, 0, 0), {}, {Env(deep)});
  FindBbsDirectory();
  ReadDropFile();
  EXPECT_FALSE(DoorSession.dropFileLoaded);
}

// Every field the kit uses, set by the tool and read back by the door at the
// offset the layout gives; a few offsets are checked by number as well.
TEST(DropFile, EveryFieldAtItsOffset) {
  BbsFolder folder;
  std::vector<std::string> fields;
  for (const BbsField& f : kDropFields) {
    if (f.type == BbsFieldType::kString) {
      fields.push_back(std::string(f.name) + "=" + std::string(f.name).substr(0, f.maxLength));
    } else {
      fields.push_back(std::string(f.name) + "=" + std::to_string(f.offset % 200 + 1));
    }
  }
  MakeDrop(folder, "PCEDOOR.DA0", fields);
  BootWithCommandLine(LocalSeconds(12, 0, 0), {}, {Env(folder.path.string())});
  FindBbsDirectory();
  ReadDropFile();
  ASSERT_TRUE(DoorSession.dropFileLoaded);
  const uint8_t* r = DoorSession.dropRecord;
  for (const BbsField& f : kDropFields) {
    int32_t expected = f.offset % 200 + 1;
    switch (f.type) {
      case BbsFieldType::kString:
        EXPECT_EQ(DropText(f.offset).str(), std::string(f.name).substr(0, f.maxLength));
        break;
      case BbsFieldType::kByte:
        EXPECT_EQ(RecordByte(r, kDropRecordSize, f.offset), expected) << f.name;
        break;
      case BbsFieldType::kWord:
      case BbsFieldType::kSignedWord:
        EXPECT_EQ(RecordWord(r, kDropRecordSize, f.offset), expected) << f.name;
        break;
      case BbsFieldType::kDword:
        EXPECT_EQ(RecordDword(r, kDropRecordSize, f.offset), expected) << f.name;
        break;
    }
  }
  // By number: the name, the minutes left, ANSI, local, the port.
  EXPECT_EQ(r[0], 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r) + 1, 4), "user");
  EXPECT_EQ(r[1317], 1317 % 200 + 1);
  EXPECT_EQ(r[1319], 1319 % 200 + 1);
  EXPECT_EQ(r[1383], 1383 % 200 + 1);
  EXPECT_EQ(r[1306], 1306 % 200 + 1);
  EXPECT_EQ(DoorSession.timeLimit, 1317 % 200 + 1);
  EXPECT_TRUE(DoorSession.ansiEnabled);
  EXPECT_TRUE(DoorSession.localMode);
  EXPECT_EQ(DoorSession.startHour, 12);
  EXPECT_EQ(DoorSession.startMinute, 0);
}

TEST(DropFile, FlagsAndMinutesFromTheRecord) {
  BbsFolder folder;
  MakeDrop(folder, "PCEDOOR.DA0", {"ansi=0", "local=0", "timeleft=-5"});
  BootWithCommandLine(LocalSeconds(9, 41, 30), {}, {Env(folder.path.string())});
  DoorSession.ansiEnabled = true;
  DoorSession.localMode = true;
  FindBbsDirectory();
  ReadDropFile();
  EXPECT_FALSE(DoorSession.ansiEnabled);
  EXPECT_FALSE(DoorSession.localMode);
  EXPECT_EQ(DoorSession.timeLimit, -5);
  EXPECT_EQ(DoorSession.startYear, 1996);
  EXPECT_EQ(DoorSession.startMonth, 12);
  EXPECT_EQ(DoorSession.startDay, 21);
  EXPECT_EQ(DoorSession.startHour, 9);
  EXPECT_EQ(DoorSession.startMinute, 41);
}

// Hostile lengths and short files: every read stays inside its slot and its
// record, and what a file lacks reads as zero.
TEST(DropFile, LengthBytesAndShortFiles) {
  BbsFolder folder;
  std::string drop(kDropRecordSize, 'x');
  drop[0] = char(255);    // user: slot of 30
  drop[31] = char(200);   // location: up to the phone number at 78
  drop[1205] = char(99);  // comment: up to the next field at 1251
  folder.Write("PCEDOOR.DA0", drop);
  std::string config(kConfigRecordSize, 'y');
  config[5271] = char(255);  // the BBS location has room for all of it
  config[1920] = char(40);   // colour 1: 11-byte slot
  folder.Write("EXPRESS.CF0", config);
  BootWithCommandLine(LocalSeconds(12, 0, 0), {}, {Env(folder.path.string())});
  FindBbsDirectory();
  ReadDropFile();
  ReadBbsConfig();
  EXPECT_EQ(DropText(0).str(), std::string(30, 'x'));
  EXPECT_EQ(DropText(31).str(), std::string(46, 'x'));
  EXPECT_EQ(DropText(1205).str(), std::string(45, 'x'));
  EXPECT_EQ(RecordString(DoorSession.configRecord, kConfigRecordSize, 5271).str(),
            std::string(255, 'y'));
  EXPECT_EQ(BbsColour(1).str(), std::string(10, 'y'));
  // A slot at a record's end never reads past it.
  uint8_t tail[4] = {'a', 'b', 200, 'c'};
  EXPECT_EQ(RecordSlotString(tail, 4, 2, 255).str(), "c");
  EXPECT_EQ(RecordSlotString(tail, 4, 4, 255).str(), "");
  EXPECT_EQ(RecordDword(tail, 4, 1), 0);

  // Half a record: taken as read, the rest zero.
  drop.resize(100);
  drop[0] = 3;
  folder.Write("PCEDOOR.DA0", drop);
  BootWithCommandLine(LocalSeconds(12, 0, 0), {}, {Env(folder.path.string())});
  FindBbsDirectory();
  ReadDropFile();
  EXPECT_TRUE(DoorSession.dropFileLoaded);
  EXPECT_EQ(DropText(0).str(), "xxx");
  EXPECT_EQ(DoorSession.timeLimit, 0);
  EXPECT_FALSE(DoorSession.ansiEnabled);
  EXPECT_EQ(DoorSession.dropRecord[99], 'x');
  EXPECT_EQ(DoorSession.dropRecord[100], 0);

  // An empty file too.
  folder.Write("PCEDOOR.DA0", "");
  BootWithCommandLine(LocalSeconds(12, 0, 0), {}, {Env(folder.path.string())});
  FindBbsDirectory();
  ReadDropFile();
  EXPECT_TRUE(DoorSession.dropFileLoaded);
  EXPECT_EQ(DropText(0).str(), "");
}

// Writes near a record's end: a number whose bytes would cross it is not
// written at all, and a text is cut to the room left after its length byte.
// The bytes after the 4-byte record stand for whatever the record's
// neighbour holds.
TEST(RecordFields, WritesStayInsideTheRecord) {
  constexpr uint8_t kGuard = 0xEE;
  struct Case {
    const char* name;
    void (*write)(uint8_t* record);
    std::vector<uint8_t> expected;  // the record, then two guard bytes
  } cases[] = {
      {"word inside",
       [](uint8_t* r) { SetRecordWord(r, 4, 2, 0x1234); },
       {0, 0, 0x34, 0x12, kGuard, kGuard}},
      {"word across the end",
       [](uint8_t* r) { SetRecordWord(r, 4, 3, 0x1234); },
       {0, 0, 0, 0, kGuard, kGuard}},
      {"byte at the end",
       [](uint8_t* r) { SetRecordByte(r, 4, 4, 7); },
       {0, 0, 0, 0, kGuard, kGuard}},
      {"byte inside", [](uint8_t* r) { SetRecordByte(r, 4, 3, 7); }, {0, 0, 0, 7, kGuard, kGuard}},
      {"text cut to the room left",
       [](uint8_t* r) { SetRecordString(r, 4, 1, 255, PString("abcdef")); },
       {0, 2, 'a', 'b', kGuard, kGuard}},
      {"text cut to its slot",
       [](uint8_t* r) { SetRecordString(r, 4, 0, 1, PString("xyz")); },
       {1, 'x', 0, 0, kGuard, kGuard}},
      {"text at the end",
       [](uint8_t* r) { SetRecordString(r, 4, 4, 255, PString("q")); },
       {0, 0, 0, 0, kGuard, kGuard}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes{0, 0, 0, 0, kGuard, kGuard};
    c.write(bytes.data());
    EXPECT_EQ(bytes, c.expected) << c.name;
  }
}

// Start-up with one of the two files missing runs locally without a carrier
// check, whatever the other says; without the configuration the colours
// are the defaults.
TEST(StartUp, EitherFileMissingMeansLocal) {
  BbsFolder withDrop;
  MakeDrop(withDrop, "PCEDOOR.DA0", {"local=0", "ansi=1", "timeleft=20"});
  BbsFolder withConfig;
  MakeConfig(withConfig, {"colour1=\\e[0;31m", "chatuser=\\e[1;32m"});
  MakeDrop(withConfig, "PCEDOOR.DA1", {"local=0"});  // another node's

  BootWithCommandLine(LocalSeconds(12, 0, 0), {}, {Env(withDrop.path.string())});
  StartDoor();
  EXPECT_TRUE(DoorSession.dropFileLoaded);
  EXPECT_FALSE(DoorSession.configLoaded);
  EXPECT_TRUE(DoorSession.localMode);
  EXPECT_FALSE(DoorSession.carrierCheck);
  EXPECT_TRUE(DoorSession.ansiEnabled);
  EXPECT_TRUE(DoorSession.timeLimitActive);
  const char* defaults[] = {"\x1b[0;37m", "\x1b[0;1;34m", "\x1b[0;1;37m",
                            "\x1b[0;34m", "\x1b[0;1;33m", "\x1b[0;1;36m"};
  for (int n = 1; n <= 6; ++n) EXPECT_EQ(BbsColour(n).str(), defaults[n - 1]) << n;
  pc::exitProc = nullptr;

  BootWithCommandLine(LocalSeconds(12, 0, 0), {}, {Env(withConfig.path.string())});
  StartDoor();
  EXPECT_FALSE(DoorSession.dropFileLoaded);
  EXPECT_TRUE(DoorSession.configLoaded);
  EXPECT_TRUE(DoorSession.localMode);
  EXPECT_FALSE(DoorSession.carrierCheck);
  EXPECT_FALSE(DoorSession.timeLimitActive);
  EXPECT_EQ(BbsColour(1).str(), "\x1b[0;31m");
  EXPECT_EQ(BbsColour(6).str(), "\x1b[1;32m");
  EXPECT_EQ(BbsColour(2).str(), "");  // the BBS left it empty
  pc::exitProc = nullptr;
}

TEST(Conference, RecordsByNumber) {
  BbsFolder folder;
  const char* names[] = {"Main", "Games", "Files"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(RunPcefile({"confer", folder.File("CONFER.CFG").string(), "--record",
                          std::to_string(i), "set", std::string("name=") + names[i]}),
              0);
  }
  BootWithCommandLine(LocalSeconds(12, 0, 0), {}, {Env(folder.path.string())});
  FindBbsDirectory();
  auto name = [] {
    return RecordString(DoorSession.conferenceRecord, kConferenceRecordSize, 0).str();
  };
  struct Case {
    uint8_t k;
    bool read;
    const char* name;  // conferenceRecord's name afterwards
  } cases[] = {
      {3, true, "Files"}, {0, true, "Main"},    {2, true, "Games"},   {1, true, "Main"},
      {4, false, "Main"}, {201, false, "Main"}, {255, false, "Main"}, {200, false, "Main"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LoadConference(c.k), c.read) << int(c.k);
    EXPECT_EQ(name(), c.name) << int(c.k);
  }
  EXPECT_EQ(pc::fileMode, 0x22);  // deny write, read/write access

  std::filesystem::remove(folder.File("CONFER.CFG"));
  EXPECT_FALSE(LoadConference(0));
  EXPECT_EQ(name(), "Main");
}

// A visit through the program's whole end: start-up, minutes passing on the
// machine's clock, the exit chain writing both records back.
int g_visitMinutes = 0;
void VisitFor() {
  StartDoor();
  DoorSession.configRecord[100] = 0x5A;  // a change the BBS should see
  pc::AdvanceClockNs(g_visitMinutes * kNsPerMinute);
}

std::string PatternedRecord(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = char(i * 7 + 3);
  return bytes;
}

TEST(WriteBack, MinutesLeftGoBackUnlessTheLimitIsOff) {
  struct Case {
    int64_t start;
    int limit;
    std::vector<std::string> args;
    int minutes;
    int16_t written;
  } cases[] = {
      {LocalSeconds(12, 10, 0), 30, {}, 7, 23},
      {LocalSeconds(12, 10, 0), 30, {"-T"}, 7, 30},
      {LocalSeconds(12, 10, 0), 30, {}, 0, 30},
      {LocalSeconds(12, 10, 0), 30, {}, 45, -15},  // over the limit with the sysop's leave
      {LocalSeconds(22, 50, 0), 120, {}, 80, 40},  // to 00:10 the next day
      {LocalSeconds(22, 50, 0), 120, {"-T"}, 80, 120},
  };
  for (const Case& c : cases) {
    BbsFolder folder;
    std::string drop = PatternedRecord(kDropRecordSize);
    drop[1317] = static_cast<char>(c.limit);
    drop[1318] = 0;
    drop[1383] = 1;
    folder.Write("PCEDOOR.DA0", drop);
    std::string config = PatternedRecord(kConfigRecordSize);
    folder.Write("EXPRESS.CF0", config + "second record stays");
    BootWithCommandLine(c.start, c.args, {Env(folder.path.string())});
    g_visitMinutes = c.minutes;
    EXPECT_EQ(pc::RunProgram(VisitFor), 0);
    std::string after = folder.Read("PCEDOOR.DA0");
    ASSERT_EQ(after.size(), drop.size());
    EXPECT_EQ(int16_t(WordAt(after, 1317)), c.written) << c.minutes;
    after[1317] = drop[1317];
    after[1318] = drop[1318];
    EXPECT_EQ(after, drop);  // every other byte as the BBS left it
    std::string configAfter = folder.Read("EXPRESS.CF0");
    config[100] = 0x5A;
    EXPECT_EQ(configAfter, config + "second record stays");
    EXPECT_EQ(pc::fileMode, pc::kDefaultFileMode);
  }
}

// A call from 22:50 with two hours is over at 00:50: the key wait ends it
// with the expiry message then, not at the inactivity time-out after, and
// no minutes go back.
void WaitUntilTheTimeIsUp() {
  StartDoor();
  pc::AdvanceClockNs(119 * kNsPerMinute + 30 * pc::kNsPerSecond);  // to 00:49:30
  WaitKey();
}

TEST(WriteBack, CallAcrossMidnightEndsWhenItsTimeIsUp) {
  BbsFolder folder;
  MakeDrop(folder, "PCEDOOR.DA0", {"user=Late", "timeleft=120", "local=1"});
  BootWithCommandLine(LocalSeconds(22, 50, 0), {}, {Env(folder.path.string())});
  EXPECT_EQ(pc::RunProgram(WaitUntilTheTimeIsUp), 0);
  EXPECT_GE(pc::MachineNowNs(), 120 * kNsPerMinute);
  EXPECT_LT(pc::MachineNowNs(), 120 * kNsPerMinute + pc::kNsPerSecond);
  std::string screen;
  for (int row = 1; row <= 25; ++row) screen += ScreenRow(row);
  EXPECT_NE(screen.find("Your time limit has expired, please call back tomorrow."),
            std::string::npos)
      << screen;
  EXPECT_EQ(WordAt(folder.Read("PCEDOOR.DA0"), 1317), 0);
}

// Whatever ends the program, the records go back.
void VisitThenHalt() {
  VisitFor();
  pc::Halt(3);
}
void VisitThenRunTimeError() {
  VisitFor();
  pc::RunError(200);
}

TEST(WriteBack, EveryEndWritesBack) {
  struct Case {
    void (*visit)();
    int level;
  } cases[] = {{VisitFor, 0}, {VisitThenHalt, 3}, {VisitThenRunTimeError, 0}};
  for (const Case& c : cases) {
    BbsFolder folder;
    MakeDrop(folder, "PCEDOOR.DA0", {"user=Ends", "timeleft=30", "local=1"});
    MakeConfig(folder, {"board=Ends"});
    BootWithCommandLine(LocalSeconds(12, 0, 0), {}, {Env(folder.path.string())});
    g_visitMinutes = 2;
    EXPECT_EQ(pc::RunProgram(c.visit), c.level);
    EXPECT_EQ(WordAt(folder.Read("PCEDOOR.DA0"), 1317), 28) << c.level;
    EXPECT_EQ(uint8_t(folder.Read("EXPRESS.CF0")[100]), 0x5A) << c.level;
  }
}

TEST(WriteBack, NothingIsWrittenForFilesNotRead) {
  BbsFolder folder;
  MakeConfig(folder, {"board=Only config"});
  std::string before = folder.Read("EXPRESS.CF0");
  BootWithCommandLine(LocalSeconds(12, 0, 0), {"-N1"}, {Env(folder.path.string())});
  // Node 1 has no files; node 0's are left alone.
  g_visitMinutes = 3;
  EXPECT_EQ(pc::RunProgram(VisitFor), 0);
  EXPECT_EQ(folder.Read("EXPRESS.CF0"), before);
  EXPECT_FALSE(std::filesystem::exists(folder.File("PCEDOOR.DA1")));
  EXPECT_FALSE(std::filesystem::exists(folder.File("EXPRESS.CF1")));
}

// A drop file the door may not write is not read (it opens for reading and
// writing); one that becomes read-only during the visit is left as it was,
// and the visit still ends as it would have.
std::filesystem::path g_lockedDuringVisit;
void VisitWhileTheFileTurnsReadOnly() {
  StartDoor();
  std::filesystem::permissions(g_lockedDuringVisit, std::filesystem::perms::owner_read);
  DoorSession.configRecord[100] = 0x5A;
  pc::AdvanceClockNs(6 * kNsPerMinute);
}

TEST(WriteBack, ReadOnlyFileIsLeftAsItWas) {
  BbsFolder folder;
  MakeDrop(folder, "PCEDOOR.DA0", {"user=Read Only", "timeleft=30", "local=1"});
  MakeConfig(folder, {"board=Writable"});
  std::string before = folder.Read("PCEDOOR.DA0");
  g_lockedDuringVisit = folder.File("PCEDOOR.DA0");
  BootWithCommandLine(LocalSeconds(12, 0, 0), {}, {Env(folder.path.string())});
  EXPECT_EQ(pc::RunProgram(VisitWhileTheFileTurnsReadOnly), 0);
  EXPECT_TRUE(DoorSession.dropFileLoaded);
  EXPECT_EQ(folder.Read("PCEDOOR.DA0"), before);
  EXPECT_EQ(uint8_t(folder.Read("EXPRESS.CF0")[100]), 0x5A);

  BootWithCommandLine(LocalSeconds(12, 0, 0), {}, {Env(folder.path.string())});
  FindBbsDirectory();
  ReadDropFile();
  EXPECT_FALSE(DoorSession.dropFileLoaded);
}

// Another program on the node holding a file: reading grants others to
// read, the write-back wants the file to itself.
TEST(Sharing, AnotherProcessHoldingTheFiles) {
  constexpr uint8_t kReadDenyNone = 0x40;
  constexpr uint8_t kReadDenyWrite = 0x20;
  BbsFolder folder;
  MakeDrop(folder, "PCEDOOR.DA0", {"user=Held", "timeleft=30", "local=1"});
  MakeConfig(folder, {"board=Held"});
  std::string dropBefore = folder.Read("PCEDOOR.DA0");

  {
    // A reader that lets others do anything: the door reads, but cannot
    // write back, and the file stays as it was.
    FileHolder holder(folder.File("PCEDOOR.DA0"), kReadDenyNone);
    ASSERT_TRUE(holder.holding());
    BootWithCommandLine(LocalSeconds(12, 0, 0), {}, {Env(folder.path.string())});
    g_visitMinutes = 5;
    EXPECT_EQ(pc::RunProgram(VisitFor), 0);
    EXPECT_TRUE(DoorSession.dropFileLoaded);
    EXPECT_EQ(DropText(0).str(), "Held");
    EXPECT_EQ(folder.Read("PCEDOOR.DA0"), dropBefore);
    // The configuration nobody held went back.
    EXPECT_EQ(uint8_t(folder.Read("EXPRESS.CF0")[100]), 0x5A);
  }
  {
    // A holder that denies writing keeps the door from reading at all.
    FileHolder holder(folder.File("PCEDOOR.DA0"), kReadDenyWrite);
    ASSERT_TRUE(holder.holding());
    BootWithCommandLine(LocalSeconds(12, 0, 0), {}, {Env(folder.path.string())});
    FindBbsDirectory();
    ReadDropFile();
    EXPECT_FALSE(DoorSession.dropFileLoaded);
  }
  // Read before the holder comes: the write-back retries and gives up.
  BootWithCommandLine(LocalSeconds(12, 0, 0), {}, {Env(folder.path.string())});
  FindBbsDirectory();
  ReadDropFile();
  ASSERT_TRUE(DoorSession.dropFileLoaded);
  pc::AdvanceClockNs(4 * kNsPerMinute);
  {
    FileHolder holder(folder.File("PCEDOOR.DA0"), kReadDenyWrite);
    ASSERT_TRUE(holder.holding());
    WriteBackBbsFiles();
    EXPECT_EQ(folder.Read("PCEDOOR.DA0"), dropBefore);
  }
  // Released: the same write-back goes through.
  WriteBackBbsFiles();
  std::string after = folder.Read("PCEDOOR.DA0");
  EXPECT_EQ(WordAt(after, 1317), 26);
  EXPECT_EQ(after.substr(0, 5), "\x04Held");
}

}  // namespace
