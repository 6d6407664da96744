// Sharing modes between two real processes: a forked child holds the first
// open of a file while this process tries the second, for every pair of
// sharing mode and access. The expected grid is DOS's with sharing loaded:
// Y the second open succeeds, N it fails with error 5, C it raises the
// critical error (int 24h), whose "fail" answer makes it fail with 32.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <array>

#include "host/drive_host_share.h"
#include "pc/core/interrupts.h"
#include "pc/core/program_exit.h"
#include "tests/pc_dos/dos_fixture.h"

namespace dostest {
namespace {

// Rows and columns: compatibility, deny all, deny write, deny read, deny
// none; each with read, write, read/write access.
constexpr std::array<uint8_t, 15> kModes = {0x00, 0x01, 0x02, 0x10, 0x11, 0x12, 0x20, 0x21,
                                            0x22, 0x30, 0x31, 0x32, 0x40, 0x41, 0x42};
const char* const kGrid[15] = {
    // first open     second open: C R W RW | DA R W RW | DW R W RW | DR R W RW | DN R W RW
    /* compat R  */ "YYYNNNNNNNNNNNN",
    /* compat W  */ "YYYNNNNNNNNNNNN",
    /* compat RW */ "YYYNNNNNNNNNNNN",
    /* deny all R  */ "CCCNNNNNNNNNNNN",
    /* deny all W  */ "CCCNNNNNNNNNNNN",
    /* deny all RW */ "CCCNNNNNNNNNNNN",
    /* deny write R  */ "CCCNNNYNNNNNYNN",
    /* deny write W  */ "CCCNNNNNNYNNYNN",
    /* deny write RW */ "CCCNNNNNNNNNYNN",
    /* deny read R  */ "CCCNNNNYNNNNNYN",
    /* deny read W  */ "CCCNNNNNNNYNNYN",
    /* deny read RW */ "CCCNNNNNNNNNNYN",
    /* deny none R  */ "CCCNNNYYYNNNYYY",
    /* deny none W  */ "CCCNNNNNNYYYYYY",
    /* deny none RW */ "CCCNNNNNNNNNYYY",
};

// A read-only file opened for reading only: a compatibility-mode read then
// counts as deny-write, which turns some refusals into successes.
constexpr std::array<uint8_t, 5> kReadModes = {0x00, 0x10, 0x20, 0x30, 0x40};
const char* const kReadOnlyGrid[5] = {
    /* compat    */ "YNYNY",
    /* deny all  */ "CNNNN",
    /* deny write */ "YNYNY",
    /* deny read */ "CNNNN",
    /* deny none */ "YNYNY",
};

// 5Ch: 0, or the error code.
int LockRange(int handle, uint32_t offset, uint32_t length, uint8_t function = 0) {
  pc::Regs r;
  r.ax = uint16_t(0x5C00 | function);
  r.bx = uint16_t(handle);
  r.cx = uint16_t(offset >> 16);
  r.dx = uint16_t(offset);
  r.si = uint16_t(length >> 16);
  r.di = uint16_t(length);
  pc::MsDos(r);
  return r.carry() ? r.ax : 0;
}

// A child process with its own copy of the machine that opens and closes
// the file on command.
class Holder {
 public:
  explicit Holder(std::string name) : name_(std::move(name)) {
    int toChild[2], toParent[2];
    EXPECT_EQ(pipe(toChild), 0);
    EXPECT_EQ(pipe(toParent), 0);
    pid_ = fork();
    if (pid_ == 0) {
      close(toChild[1]);
      close(toParent[0]);
      Serve(toChild[0], toParent[1]);
    }
    close(toChild[0]);
    close(toParent[1]);
    commands_ = toChild[1];
    replies_ = toParent[0];
  }
  ~Holder() {
    char quit = 'q';
    EXPECT_EQ(write(commands_, &quit, 1), 1);
    int status = 0;
    waitpid(pid_, &status, 0);
    close(commands_);
    close(replies_);
  }
  // The child's open: its handle, or -(error).
  int Open(uint8_t mode) {
    char command[2] = {'o', char(mode)};
    EXPECT_EQ(write(commands_, command, 2), 2);
    int result = 0;
    EXPECT_EQ(read(replies_, &result, sizeof result), ssize_t(sizeof result));
    return result;
  }
  // Locks a range of the child's last opened handle (5Ch); 0 or the error.
  int Lock(uint32_t offset, uint32_t length) {
    char command = 'l';
    uint32_t range[2] = {offset, length};
    EXPECT_EQ(write(commands_, &command, 1), 1);
    EXPECT_EQ(write(commands_, range, sizeof range), ssize_t(sizeof range));
    int result = 0;
    EXPECT_EQ(read(replies_, &result, sizeof result), ssize_t(sizeof result));
    return result;
  }
  void CloseAll() {
    char command = 'c';
    EXPECT_EQ(write(commands_, &command, 1), 1);
    int done = 0;
    EXPECT_EQ(read(replies_, &done, sizeof done), ssize_t(sizeof done));
  }

 private:
  [[noreturn]] void Serve(int in, int out) {
    std::vector<int> handles;
    for (;;) {
      char command = 0;
      if (read(in, &command, 1) != 1 || command == 'q') _exit(0);
      int result = 0;
      if (command == 'o') {
        char mode = 0;
        if (read(in, &mode, 1) != 1) _exit(1);
        result = dostest::Open(name_, uint8_t(mode));
        if (result >= 0) handles.push_back(result);
      } else if (command == 'l') {
        uint32_t range[2] = {};
        if (read(in, range, sizeof range) != ssize_t(sizeof range)) _exit(1);
        result = LockRange(handles.empty() ? 0 : handles.back(), range[0], range[1]);
      } else {
        for (int h : handles) dostest::Close(h);
        handles.clear();
      }
      if (write(out, &result, sizeof result) != ssize_t(sizeof result)) _exit(1);
    }
  }

  std::string name_;
  pid_t pid_ = -1;
  int commands_ = -1;
  int replies_ = -1;
};

class ShareTest : public DosTest {
 protected:
  void SetUp() override {
    DosTest::SetUp();
    WriteHostFile(folder / "SHARED.DAT", "shared data");
    // Count critical errors and answer "fail", as the default handler does.
    pc::SetVector(0x24, pc::AllocateNativeStub([this](pc::Regs& r) {
                    ++criticalErrors;
                    lastCriticalDi = r.di;
                    r.set_al(3);
                  }));
  }

  // The outcome of a second open here, as a grid letter.
  char SecondOpen(uint8_t mode) {
    int before = criticalErrors;
    int h = Open("SHARED.DAT", mode);
    if (h >= 0) {
      Close(h);
      return criticalErrors == before ? 'Y' : '?';
    }
    if (h == -5 && criticalErrors == before) return 'N';
    if (h == -32 && criticalErrors == before + 1) return 'C';
    return '!';
  }

  int criticalErrors = 0;
  uint16_t lastCriticalDi = 0;
};

TEST_F(ShareTest, EveryPairOfOpensAcrossTwoProcesses) {
  Holder holder("SHARED.DAT");
  for (size_t first = 0; first < kModes.size(); ++first) {
    ASSERT_GE(holder.Open(kModes[first]), 0);
    std::string row;
    for (uint8_t second : kModes) row += SecondOpen(second);
    EXPECT_EQ(row, kGrid[first]) << "first open mode " << std::hex << int(kModes[first]);
    holder.CloseAll();
  }
  EXPECT_EQ(lastCriticalDi, 0x0D);  // sharing violation
}

TEST_F(ShareTest, TheSameRulesHoldBetweenTwoOpensOfOneProgram) {
  for (size_t first = 0; first < kModes.size(); ++first) {
    int h = Open("SHARED.DAT", kModes[first]);
    ASSERT_GE(h, 0);
    std::string row;
    for (uint8_t second : kModes) row += SecondOpen(second);
    EXPECT_EQ(row, kGrid[first]) << "first open mode " << std::hex << int(kModes[first]);
    Close(h);
  }
}

TEST_F(ShareTest, ReadOnlyFileOpenedForReading) {
  chmod((folder / "SHARED.DAT").c_str(), 0444);
  Holder holder("SHARED.DAT");
  for (size_t first = 0; first < kReadModes.size(); ++first) {
    ASSERT_GE(holder.Open(kReadModes[first]), 0);
    std::string row;
    for (uint8_t second : kReadModes) row += SecondOpen(second);
    EXPECT_EQ(row, kReadOnlyGrid[first])
        << "first open mode " << std::hex << int(kReadModes[first]);
    holder.CloseAll();
  }
}

TEST_F(ShareTest, RetryingSucceedsOnceTheOtherProcessCloses) {
  Holder holder("SHARED.DAT");
  ASSERT_GE(holder.Open(0x22), 0);  // read/write, deny write
  EXPECT_EQ(Open("SHARED.DAT", 0x41), -5);
  EXPECT_EQ(Dos(0x5900).ax, 32);           // a sharing violation, says the extended error
  EXPECT_EQ(Open("SHARED.DAT", 0x40), 3);  // reading is still allowed
  Close(3);
  holder.CloseAll();
  int h = Open("SHARED.DAT", 0x41);
  EXPECT_EQ(h, 3);
  // While this process holds it denying all, the other cannot open it at all.
  Close(h);
  h = Open("SHARED.DAT", 0x12);
  EXPECT_EQ(holder.Open(0x40), -5);
  Close(h);
  EXPECT_GE(holder.Open(0x40), 0);
}

TEST_F(ShareTest, PlainLinuxProgramsStillReadAndWriteALockedFile) {
  Holder holder("SHARED.DAT");
  ASSERT_GE(holder.Open(0x12), 0);  // deny all
  EXPECT_EQ(ReadHostFile(folder / "SHARED.DAT"), "shared data");
  WriteHostFile(folder / "SHARED.DAT", "rewritten by the BBS");
  EXPECT_EQ(ReadHostFile(folder / "SHARED.DAT"), "rewritten by the BBS");
  // Byte-range locks of a Linux program on the data do not collide either.
  int fd = open((folder / "SHARED.DAT").c_str(), O_RDWR);
  struct flock fl = {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1 << 20;
  EXPECT_EQ(fcntl(fd, F_SETLK, &fl), 0);
  close(fd);
}

TEST_F(ShareTest, DeleteAndRenameRefuseAFileOpenElsewhere) {
  Holder holder("SHARED.DAT");
  ASSERT_GE(holder.Open(0x40), 0);
  EXPECT_EQ(DosWithName(0x4100, "SHARED.DAT").ax, 5);
  EXPECT_EQ(Dos(0x5900).ax, 32);  // the extended error tells why
  holder.CloseAll();
  EXPECT_FALSE(DosWithName(0x4100, "SHARED.DAT").carry());
}

TEST_F(ShareTest, CreateOverAFileHeldInASharingModeLeavesItsData) {
  Holder holder("SHARED.DAT");
  ASSERT_GE(holder.Open(0x40), 0);       // deny none, read
  EXPECT_EQ(Create("SHARED.DAT"), -32);  // compatibility mode meets a sharing mode
  EXPECT_EQ(ReadHostFile(folder / "SHARED.DAT"), "shared data");
}

TEST_F(ShareTest, CriticalErrorRetryOpensOnceTheOtherProcessHasClosed) {
  Holder holder("SHARED.DAT");
  ASSERT_GE(holder.Open(0x40), 0);
  int calls = 0;
  pc::SetVector(0x24, pc::AllocateNativeStub([&](pc::Regs& r) {
                  EXPECT_EQ(r.ah() & 0x18, 0x18);  // retry and fail allowed
                  EXPECT_EQ(r.al(), kDriveD);
                  if (++calls == 2) holder.CloseAll();
                  r.set_al(1);  // retry
                }));
  int h = Open("SHARED.DAT", 0x02);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(calls, 2);
}

TEST_F(ShareTest, CriticalErrorAbortEndsTheProgram) {
  Holder holder("SHARED.DAT");
  ASSERT_GE(holder.Open(0x40), 0);
  pc::SetVector(0x24, pc::AllocateNativeStub([](pc::Regs& r) { r.set_al(2); }));
  EXPECT_THROW(Open("SHARED.DAT", 0x00), pc::ProgramExit);
  EXPECT_EQ(Dos(0x4D00).ah(), 2);  // ended by a critical error
}

TEST_F(ShareTest, AGuardHeldByAStoppedProcessDoesNotStopAnOpen) {
  // Another descriptor takes the guard byte and never lets go, as a process
  // stopped in the middle of an open would.
  int stuck = open((folder / "SHARED.DAT").c_str(), O_RDWR);
  struct flock fl = {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = off_t(1) << 62;
  fl.l_len = 1;
  ASSERT_EQ(fcntl(stuck, F_OFD_SETLK, &fl), 0);
  int h = Open("SHARED.DAT", 0x12);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(Open("SHARED.DAT", 0x40), -5);  // and sharing still holds
  Close(h);
  close(stuck);
}

// Two processes race to hold the file alone and count in it while they do:
// if both ever held it at once, an increment would be lost.
TEST_F(ShareTest, DenyAllExcludesARacingProcess) {
  constexpr int kAttempts = 1000;
  WriteHostFile(folder / "COUNTER", std::string(4, '\0'));
  auto race = [] {
    int held = 0;
    for (int i = 0; i < kAttempts; ++i) {
      int h = Open("COUNTER", 0x12);
      if (h < 0) continue;
      ++held;
      std::string bytes = Read(h, 4);
      uint32_t value = 0;
      memcpy(&value, bytes.data(), 4);
      ++value;
      usleep(20);  // hold it a while, so that an overlap would show
      Seek(h, 0, 0);
      Write(h, std::string(reinterpret_cast<const char*>(&value), 4));
      Close(h);
    }
    return held;
  };
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  pid_t child = fork();
  if (child == 0) {
    int held = race();
    _exit(write(report[1], &held, sizeof held) == sizeof held ? 0 : 1);
  }
  int mine = race();
  int theirs = 0;
  ASSERT_EQ(read(report[0], &theirs, sizeof theirs), ssize_t(sizeof theirs));
  waitpid(child, nullptr, 0);
  close(report[0]);
  close(report[1]);
  std::string bytes = ReadHostFile(folder / "COUNTER");
  uint32_t total = 0;
  memcpy(&total, bytes.data(), 4);
  EXPECT_EQ(total, uint32_t(mine + theirs));
  EXPECT_GT(mine, 0);
  EXPECT_GT(theirs, 0);
}

TEST_F(ShareTest, RecordLocksOfAnotherProcessRefuseReadsWritesAndLocks) {
  WriteHostFile(folder / "SHARED.DAT", std::string(40, '.'));
  Holder holder("SHARED.DAT");
  ASSERT_GE(holder.Open(0x42), 0);
  EXPECT_EQ(holder.Lock(10, 10), 0);  // bytes 10-19
  int h = Open("SHARED.DAT", 0x42);
  ASSERT_EQ(h, 3);
  EXPECT_EQ(Read(h, 10), "..........");  // bytes 0-9 are free
  Seek(h, 0, 5);
  EXPECT_EQ(Read(h, 10), "!33");
  Seek(h, 0, 15);
  EXPECT_EQ(Write(h, "x"), -33);
  Seek(h, 0, 20);
  EXPECT_EQ(Write(h, "y"), 1);
  EXPECT_EQ(LockRange(h, 15, 10), 33);
  EXPECT_EQ(LockRange(h, 20, 10), 0);
  Seek(h, 0, 20);
  EXPECT_EQ(Read(h, 5), "y....");         // its own lock does not stop this open
  EXPECT_EQ(LockRange(h, 21, 9, 1), 33);  // not a range it locked
  EXPECT_EQ(LockRange(h, 20, 10, 1), 0);
  EXPECT_EQ(holder.Lock(25, 1), 0);  // freed again for the other process
  EXPECT_EQ(ReadHostFile(folder / "SHARED.DAT").substr(10, 10), std::string(10, '.'));
  holder.CloseAll();  // closing drops the locks
  Seek(h, 0, 5);
  EXPECT_EQ(Read(h, 10), "..........");
  Close(h);
}

// Whatever sharing mode lets another open stand beside this one, that
// open's record lock refuses this one's reads and writes of its bytes.
TEST_F(ShareTest, RecordLocksOfAnotherProcessHoldInEverySharingModeThatAdmitsIt) {
  struct Case {
    uint8_t holderMode, myMode;
    const char* what;
  };
  const Case cases[] = {
      {0x02, 0x02, "both in compatibility mode"},
      {0x40, 0x22, "a reader beside a deny-write open"},
      {0x41, 0x32, "a writer beside a deny-read open"},
      {0x42, 0x42, "both deny none"},
  };
  WriteHostFile(folder / "SHARED.DAT", std::string(40, '.'));
  for (const Case& c : cases) {
    Holder holder("SHARED.DAT");
    ASSERT_GE(holder.Open(c.holderMode), 0) << c.what;
    ASSERT_EQ(holder.Lock(10, 10), 0) << c.what;
    int h = Open("SHARED.DAT", c.myMode);
    ASSERT_GE(h, 0) << c.what;
    Seek(h, 0, 12);
    EXPECT_EQ(Read(h, 4), "!33") << c.what;
    Seek(h, 0, 12);
    EXPECT_EQ(Write(h, "x"), -33) << c.what;
    Seek(h, 0, 30);
    EXPECT_EQ(Write(h, "y"), 1) << c.what;  // bytes nobody locked
    Close(h);
    holder.CloseAll();
  }
  EXPECT_EQ(ReadHostFile(folder / "SHARED.DAT").substr(10, 10), std::string(10, '.'));
}

// Open and read give "access denied" for several reasons; the extended
// error (59h) of the call tells a file another process holds (32 sharing,
// 33 lock violation) from one that no waiting will open, such as a
// directory opened as a file (5), whatever failed before.
TEST_F(ShareTest, ExtendedErrorTellsSharingFromOtherRefusals) {
  WriteHostFile(folder / "SHARED.DAT", std::string(40, '.'));
  std::filesystem::create_directory(folder / "DIR");
  Holder holder("SHARED.DAT");
  ASSERT_GE(holder.Open(0x42), 0);  // deny none
  ASSERT_EQ(holder.Lock(10, 10), 0);
  int h = Open("SHARED.DAT", 0x42);
  ASSERT_EQ(h, 3);
  Seek(h, 0, 10);
  EXPECT_EQ(Read(h, 1), "!33");
  EXPECT_EQ(Dos(0x5900).ax, 33);
  EXPECT_EQ(Open("DIR", 0x12), -5);
  EXPECT_EQ(Dos(0x5900).ax, 5);
  Close(h);
  holder.CloseAll();
  ASSERT_GE(holder.Open(0x12), 0);  // deny all
  EXPECT_EQ(Open("SHARED.DAT", 0x12), -5);
  EXPECT_EQ(Dos(0x5900).ax, 32);
  EXPECT_EQ(Open("DIR", 0x12), -5);
  EXPECT_EQ(Dos(0x5900).ax, 5);
  EXPECT_EQ(Open("NONE.DAT", 0x12), -2);
  EXPECT_EQ(Dos(0x5900).ax, 2);
}

// Without write access to the descriptor there is no guard byte to take;
// the facts are still set and tested, so a conflicting open fails.
TEST_F(ShareTest, DescriptorsOpenedOnlyForReadingStillConflict) {
  std::string path = folder / "SHARED.DAT";
  int first = open(path.c_str(), O_RDONLY);
  int second = open(path.c_str(), O_RDONLY);
  EXPECT_EQ(host::AcquireShare(first, true, false, pc::kAccessRead, pc::kShareDenyWrite, true),
            pc::ShareOutcome::kGranted);
  EXPECT_EQ(host::AcquireShare(second, true, false, pc::kAccessRead, pc::kShareDenyRead, true),
            pc::ShareOutcome::kDenied);
  EXPECT_EQ(host::AcquireShare(second, true, false, pc::kAccessRead, pc::kShareDenyNone, true),
            pc::ShareOutcome::kGranted);
  close(first);
  close(second);
}

}  // namespace
}  // namespace dostest
