#include "comm/fossil_driver.h"
#include "comm/fossil_internal.h"
#include "pc/core/interrupts.h"
#include "pc/runtime/transfer_area.h"

namespace {

constexpr uint8_t kFossilInterrupt = 0x14;
constexpr uint8_t kUnansweredByte = 0xFF;

struct SpeedCode {
  int32_t speed;
  uint8_t code;
};
constexpr SpeedCode kSpeedCodes[] = {{300, 2},  {600, 3},  {1200, 4},  {2400, 5},
                                     {4800, 6}, {9600, 7}, {19200, 0}, {38400, 1}};

}  // namespace

pc::Regs fossilRegisters;

void FossilInterrupt() { pc::CallInterrupt(kFossilInterrupt, fossilRegisters); }

void FossilCall(ComPort& port, uint8_t function) {
  fossilRegisters.set_ah(function);
  fossilRegisters.dx = port.portIndex;
  FossilInterrupt();
}

void FossilStatus(ComPort& port) {
  FossilCall(port, kFossilStatus);
  port.modemStatus = fossilRegisters.al();
  port.lineStatus = fossilRegisters.ah();
}

FossilInfo FossilDriverInfo(ComPort& port) {
  uint8_t block[kFossilInfoBytes];
  // The block goes where the resident driver can write it: the runtime's
  // transfer area in the program's memory, free between file calls.
  pc::TransferArea area;
  uint16_t segment = area.segment();
  for (uint8_t& b : block) b = kUnansweredByte;
  if (segment != 0) {
    pc::CopyToMemory(segment, 0, block, kFossilInfoBytes);
    fossilRegisters.es = segment;
    fossilRegisters.di = 0;
    fossilRegisters.cx = kFossilInfoBytes;
    FossilCall(port, kFossilDriverInfo);
    pc::CopyFromMemory(segment, 0, block, kFossilInfoBytes);
  }
  auto word = [&](uint16_t at) { return uint16_t(block[at] | (block[at + 1] << 8)); };
  return FossilInfo{word(kInfoInputSize), word(kInfoInputFree), word(kInfoOutputSize),
                    word(kInfoOutputFree), block[kInfoSpeedByte]};
}

bool FossilSpeedCode(int32_t speed, uint8_t& code) {
  // The FOSSIL knows speeds by tens: 2400 and 2409 are both 2400.
  for (const SpeedCode& s : kSpeedCodes) {
    if (speed / 10 == s.speed / 10) {
      code = s.code;
      return true;
    }
  }
  code = 0;
  return false;
}

int32_t SpeedForFossilCode(uint8_t code) {
  for (const SpeedCode& s : kSpeedCodes) {
    if (s.code == code) return s.speed;
  }
  return 0;
}
