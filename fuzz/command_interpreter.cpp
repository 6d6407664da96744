// The command interpreter fed any command line and any batch file: it must
// end, and never reach outside its memory, whatever the sysop types. The
// first byte splits the data: the line after /C, then the batch file T.BAT
// (which the line may run), standard input from what is left. A batch file
// with GOTO is left empty, as a loop of GOTO runs for ever as on DOS.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "pc/command/command.h"
#include "pc/core/machine.h"
#include "pc/core/memory.h"
#include "pc/core/regs.h"
#include "pc/dos/dos.h"
#include "pc/dos/memory_drive.h"

namespace {

constexpr uint8_t kDriveD = 3;
constexpr size_t kMaxLine = 120;
constexpr size_t kMaxBatch = 512;

uint16_t Call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, uint16_t ds = 0) {
  pc::Regs r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  r.ds = ds;
  pc::MsDos(r);
  return r.ax;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  size_t lineBytes = std::min<size_t>(data[0], size - 1);
  std::string line(reinterpret_cast<const char*>(data + 1), std::min(lineBytes, kMaxLine));
  std::string rest(reinterpret_cast<const char*>(data + 1 + lineBytes), size - 1 - lineBytes);
  std::string batch = rest.substr(0, std::min(rest.size(), kMaxBatch));
  if (batch.find("GOTO") != std::string::npos || batch.find("goto") != std::string::npos) {
    batch.clear();
  }
  std::string input = rest.substr(batch.size());

  pc::MachineConfig config;
  config.clock.mode = pc::ClockMode::kManual;
  auto drive = std::make_shared<pc::MemoryDrive>(1 << 20);
  drive->PutFile("T.BAT", batch);
  drive->PutFile("IN.TXT", input);
  drive->PutFolder("SUB");
  config.drives[kDriveD] = drive;
  pc::ResetMachine(config);
  pc::InstallDos();
  pc::LoadProgram({"D:\\FUZZ.EXE"}, {"PATH=D:\\"});
  Call(0x0E00, 0, 0, kDriveD);
  uint16_t psp = Call(0x6200);
  std::string tail = "/C " + line;
  pc::PokeByte(psp, 0x80, uint8_t(tail.size()));
  pc::CopyToMemory(psp, 0x81, tail.data(), uint32_t(tail.size()));
  pc::PokeByte(psp, uint16_t(0x81 + tail.size()), 0x0D);
  // Standard input from the file, output to NUL: names at 6000:0000.
  constexpr uint16_t kNames = 0x6000;
  pc::CopyToMemory(kNames, 0, "IN.TXT\0NUL\0", 11);
  uint16_t in = Call(0x3D00, 0, 0, 0, kNames);
  Call(0x4600, in, 0);
  uint16_t out = Call(0x3D01, 0, 0, 7, kNames);
  Call(0x4600, out, 1);
  pc::command::CommandMain(psp);
  return 0;
}
