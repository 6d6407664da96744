// Pieces of the FOSSIL driver shared between its files.
#pragma once
#include <cstdint>

#include "comm/port.h"

// Interrupt 14h functions (AH).
constexpr uint8_t kFossilSetLine = 0x00;
constexpr uint8_t kFossilTransmitWait = 0x01;
constexpr uint8_t kFossilReceiveWait = 0x02;
constexpr uint8_t kFossilStatus = 0x03;
constexpr uint8_t kFossilInitialise = 0x04;
constexpr uint8_t kFossilDeinitialise = 0x05;
constexpr uint8_t kFossilSetDtr = 0x06;
constexpr uint8_t kFossilPurgeOutput = 0x09;
constexpr uint8_t kFossilPurgeInput = 0x0A;
constexpr uint8_t kFossilTransmitNoWait = 0x0B;
constexpr uint8_t kFossilPeek = 0x0C;
constexpr uint8_t kFossilFlowControl = 0x0F;
constexpr uint8_t kFossilDriverInfo = 0x1B;

constexpr uint16_t kFossilSignature = 0x1954;  // AX after a successful initialise

// Status bits of AH.
constexpr uint8_t kFossilDataReady = 0x01;
constexpr uint8_t kFossilRoomForOutput = 0x20;
constexpr uint8_t kFossilReceiveFailed = 0x07;

// Flow control bits of function 0Fh.
constexpr uint8_t kFossilObeyXoff = 0x01;
constexpr uint8_t kFossilCtsRts = 0x02;
constexpr uint8_t kFossilSendXoff = 0x08;

// Fields of the driver information block.
constexpr uint16_t kFossilInfoBytes = 21;
constexpr uint16_t kInfoInputSize = 8;
constexpr uint16_t kInfoInputFree = 10;
constexpr uint16_t kInfoOutputSize = 12;
constexpr uint16_t kInfoOutputFree = 14;
constexpr uint16_t kInfoSpeedByte = 18;
constexpr int kSpeedCodeShift = 5;

struct FossilInfo {
  uint16_t inputSize, inputFree, outputSize, outputFree;
  uint8_t speedByte;
};

// Interrupt 14h with fossilRegisters as they are.
void FossilInterrupt();
// Function ah for the port, with the other registers as set in
// fossilRegisters; the results come back there.
void FossilCall(ComPort& port, uint8_t function);
void FossilStatus(ComPort& port);
FossilInfo FossilDriverInfo(ComPort& port);
bool FossilSpeedCode(int32_t speed, uint8_t& code);
int32_t SpeedForFossilCode(uint8_t code);

void FossilOpenPortFull(ComPort*& port, uint8_t index, int32_t speed, uint8_t parity,
                        uint8_t dataBits, uint8_t stopBits, uint16_t rxSize, uint16_t txSize,
                        uint16_t flags);
void FossilOpenPort(ComPort*& port, uint8_t index, uint16_t rxSize, uint16_t txSize);
void FossilClosePort(ComPort*& port);
void FossilSetLine(ComPort& port, int32_t speed, uint8_t parity, uint8_t dataBits,
                   uint8_t stopBits);
void FossilGetLine(ComPort& port, int32_t& speed, uint8_t& parity, uint8_t& dataBits,
                   uint8_t& stopBits, bool fromHardware);
