// A machine with DOS over a drive D: in memory (the current drive), the
// shell's state fresh, and the private environment holding what a test sets.
#pragma once
#include <string>

#include "shell/comspec.h"
#include "shell/env_table.h"
#include "tests/pc_dos/dos_fixture.h"

namespace shelltest {

class ShellTest : public dostest::MemoryDosTest {
 protected:
  void SetUp() override {
    dostest::MemoryDosTest::SetUp();
    InitEnvTable();
    InitComspec();
    PutEnvVar("COMSPEC=");
  }
  void TearDown() override {
    InitEnvTable();
    InitComspec();
  }
  // Changes the current directory of D: ("\WORK").
  void ChangeTo(const std::string& directory) {
    pc::Regs r = dostest::DosWithName(0x3B00, "D:" + directory);
    ASSERT_FALSE(r.carry()) << directory;
  }
  std::string CurrentDirectory() {
    pc::Regs r;
    r.ax = 0x4700;
    r.dx = 4;  // D:
    r.ds = dostest::kScratchSegment;
    r.si = dostest::kBufferOffset;
    pc::MsDos(r);
    return dostest::GetString(dostest::kScratchSegment, dostest::kBufferOffset);
  }
};

}  // namespace shelltest
