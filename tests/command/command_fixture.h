// The command interpreter run on a machine with DOS: D: in memory is the
// current drive, E: in memory takes what the interpreter writes to its
// standard output (and gives its standard input), so the listings seen are
// those a DOS program reads back from the file.
#pragma once
#include <string>

#include "pc/command/command.h"
#include "pc/core/memory.h"
#include "pc/dos/native_program.h"
#include "tests/pc_dos/dos_fixture.h"
#include "tests/support/dos_programs/dos_programs.h"

namespace commandtest {

constexpr uint8_t kDriveE = 4;

class CommandTest : public dostest::MemoryDosTest {
 protected:
  void Configure(pc::MachineConfig& config) override { config.drives[kDriveE] = capture; }
  void SetUp() override {
    dostest::MemoryDosTest::SetUp();
    Reload({"PATH=Z:\\"});
    pc::ServeNativeProgram(pc::command::kCommandName, pc::command::CommandMain);
    testprograms::ServeTestPrograms();
  }
  // The program that runs the interpreter, loaded again with an environment.
  void Reload(const std::vector<std::string>& environment) {
    ASSERT_TRUE(pc::LoadProgram({"D:\\GLYPHRAC.EXE"}, environment));
  }

  // Runs the interpreter with a command tail, its standard output into
  // E:\OUT.TXT and, when input is given, its standard input from
  // E:\IN.TXT; what it wrote. The exit code lands in exitCode.
  std::string Run(const std::string& tail, const std::string& input = {}) {
    uint16_t psp = dostest::Dos(0x6200).bx;
    pc::PokeByte(psp, 0x80, uint8_t(tail.size()));
    pc::CopyToMemory(psp, 0x81, tail.data(), uint32_t(tail.size()));
    pc::PokeByte(psp, uint16_t(0x81 + tail.size()), 0x0D);
    int savedOut = dostest::Dos(0x4500, 1).ax;
    int out = dostest::Create("E:\\OUT.TXT");
    dostest::Dos(0x4600, uint16_t(out), 1);
    dostest::Close(out);
    int savedIn = -1;
    if (!input.empty()) {
      capture->PutFile("IN.TXT", input);
      savedIn = dostest::Dos(0x4500, 0).ax;
      int in = dostest::Open("E:\\IN.TXT", 0);
      dostest::Dos(0x4600, uint16_t(in), 0);
      dostest::Close(in);
    }
    exitCode = pc::command::CommandMain(psp);
    dostest::Dos(0x4600, uint16_t(savedOut), 1);
    dostest::Close(savedOut);
    if (savedIn >= 0) {
      dostest::Dos(0x4600, uint16_t(savedIn), 0);
      dostest::Close(savedIn);
    }
    return capture->FileBytes("OUT.TXT").value_or("(no output file)");
  }

  // What /C command writes.
  std::string RunC(const std::string& command, const std::string& input = {}) {
    return Run("/C " + command, input);
  }

  // Sets a file's DOS time stamp through 57h.
  void Stamp(const std::string& name, uint16_t date, uint16_t time) {
    int h = dostest::Open(name, 0);
    ASSERT_GE(h, 0) << name;
    pc::Regs r = dostest::Dos(0x5701, uint16_t(h), time, date);
    ASSERT_FALSE(r.carry()) << name;
    dostest::Close(h);
  }

  std::shared_ptr<pc::MemoryDrive> capture = std::make_shared<pc::MemoryDrive>();
  uint8_t exitCode = 0xEE;
};

}  // namespace commandtest
