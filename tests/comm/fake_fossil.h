// A resident FOSSIL for tests: a native int 14h that records every call and
// answers from fields the test sets.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "pc/core/interrupts.h"
#include "pc/core/memory.h"
#include "pc/core/regs.h"

namespace commtest {

struct FossilCallRecord {
  uint8_t ah, al;
  uint16_t bx, cx, dx;
};

struct FakeFossil {
  bool present = true;
  uint8_t lineStatus = 0x60;  // room for output, transmitter empty
  uint8_t modemStatus = 0x80;
  std::deque<uint8_t> input;
  std::vector<uint8_t> output;
  bool refuseOutput = false;
  bool ignoreSetLine = false;
  uint16_t inputSize = 2048, inputFree = 2048, outputSize = 1024, outputFree = 1024;
  uint8_t speedByte = 0xE3;
  bool answerInfo = true;
  std::vector<FossilCallRecord> calls;

  void Install() {
    pc::SetVector(0x14, pc::AllocateNativeStub([this](pc::Regs& r) { Serve(r); }));
  }
  std::vector<uint8_t> Functions() const {
    std::vector<uint8_t> f;
    for (const FossilCallRecord& c : calls) f.push_back(c.ah);
    return f;
  }

  void Serve(pc::Regs& r) {
    calls.push_back({r.ah(), r.al(), r.bx, r.cx, r.dx});
    uint8_t status = uint8_t(lineStatus | (input.empty() ? 0 : 0x01));
    switch (r.ah()) {
      case 0x00:
        if (!ignoreSetLine) r.ax = uint16_t(status << 8 | modemStatus);
        break;
      case 0x01:
        output.push_back(r.al());
        r.ax = uint16_t(status << 8 | modemStatus);
        break;
      case 0x02:
        if (input.empty()) {
          r.ax = 0x8700;  // timed out
        } else {
          r.ax = input.front();
          input.pop_front();
        }
        break;
      case 0x03:
        r.ax = uint16_t(status << 8 | modemStatus);
        break;
      case 0x04:
        if (present) r.ax = 0x1954;
        break;
      case 0x0B:
        if (refuseOutput) {
          r.ax = 0;
        } else {
          output.push_back(r.al());
          r.ax = 1;
        }
        break;
      case 0x0C:
        r.ax = input.empty() ? 0xFFFF : input.front();
        break;
      case 0x1B:
        if (answerInfo) {
          uint8_t block[19] = {};
          auto put = [&](int at, uint16_t v) {
            block[at] = uint8_t(v);
            block[at + 1] = uint8_t(v >> 8);
          };
          put(8, inputSize);
          put(10, inputFree);
          put(12, outputSize);
          put(14, outputFree);
          block[18] = speedByte;
          pc::CopyToMemory(r.es, r.di, block, sizeof block);
          r.ax = sizeof block;
        }
        break;
      default:
        break;
    }
  }
};

}  // namespace commtest
