// Register offsets and bits of the 8250/16450/16550 UART family, as the
// data sheets name them. The UART model and the door's serial driver both
// take them from here.
#pragma once
#include <cstdint>

namespace pc {

// Offsets from the base address.
constexpr uint16_t kUartData = 0;             // RBR (read) / THR (write); DLL with DLAB
constexpr uint16_t kUartInterruptEnable = 1;  // IER; DLM with DLAB
constexpr uint16_t kUartInterruptId = 2;      // IIR (read)
constexpr uint16_t kUartFifoControl = 2;      // FCR (write)
constexpr uint16_t kUartLineControl = 3;      // LCR
constexpr uint16_t kUartModemControl = 4;     // MCR
constexpr uint16_t kUartLineStatus = 5;       // LSR
constexpr uint16_t kUartModemStatus = 6;      // MSR
constexpr uint16_t kUartScratch = 7;          // SCR (not on the 8250B)
constexpr uint16_t kUartRegisterCount = 8;
// The divisor latch in place of the first two while LCR's DLAB is set.
constexpr uint16_t kUartDivisorLow = 0;   // DLL
constexpr uint16_t kUartDivisorHigh = 1;  // DLM

// IER
constexpr uint8_t kIerReceivedData = 0x01;  // ERBFI, also the FIFO time-out
constexpr uint8_t kIerThrEmpty = 0x02;      // ETBEI
constexpr uint8_t kIerLineStatus = 0x04;    // ELSI
constexpr uint8_t kIerModemStatus = 0x08;   // EDSSI
constexpr uint8_t kIerWritable = 0x0F;
constexpr uint8_t kIerReservedBits = uint8_t(~kIerWritable);  // always read 0

// IIR: bit 0 clear while an interrupt is pending; bits 1-3 name the source.
constexpr uint8_t kIirNonePending = 0x01;
constexpr uint8_t kIirModemStatus = 0x00;
constexpr uint8_t kIirThrEmpty = 0x02;
constexpr uint8_t kIirReceivedData = 0x04;
constexpr uint8_t kIirLineStatus = 0x06;
constexpr uint8_t kIirCharTimeout = 0x0C;
constexpr uint8_t kIirReservedBits = 0x30;  // always read 0
// Bits 7-6 with the FIFO enabled: 11b on a 16550A, 10b on the 16550 whose
// FIFO cannot be trusted; 00b without a FIFO.
constexpr uint8_t kIirFifoMask = 0xC0;
constexpr uint8_t kIirNoFifo = 0x00;
constexpr uint8_t kIirFifoWorking = 0xC0;
constexpr uint8_t kIirFifoUnusable = 0x80;

// FCR
constexpr uint8_t kFcrEnable = 0x01;
constexpr uint8_t kFcrClearReceive = 0x02;
constexpr uint8_t kFcrClearTransmit = 0x04;
constexpr uint8_t kFcrTriggerMask = 0xC0;
constexpr int kFcrTriggerShift = 6;
// The receive trigger codes of bits 7-6 and the levels they stand for.
constexpr uint8_t kFcrTrigger1 = 0x00;
constexpr uint8_t kFcrTrigger4 = 0x40;
constexpr uint8_t kFcrTrigger8 = 0x80;
constexpr uint8_t kFcrTrigger14 = 0xC0;
constexpr int kFifoTriggerLevels[4] = {1, 4, 8, 14};
constexpr int kFifoDepth = 16;

// LCR
constexpr uint8_t kLcrWordLengthMask = 0x03;  // 0-3: 5-8 data bits
constexpr uint8_t kLcrTwoStopBits = 0x04;     // 1.5 with 5 data bits
constexpr uint8_t kLcrParityEnable = 0x08;
constexpr uint8_t kLcrEvenParity = 0x10;
constexpr uint8_t kLcrStickParity = 0x20;
constexpr uint8_t kLcrParityMask = kLcrParityEnable | kLcrEvenParity | kLcrStickParity;
constexpr int kLcrParityShift = 3;
constexpr uint8_t kLcrBreak = 0x40;
constexpr uint8_t kLcrDlab = 0x80;

// MCR
constexpr uint8_t kMcrDtr = 0x01;
constexpr uint8_t kMcrRts = 0x02;
constexpr uint8_t kMcrOut1 = 0x04;
constexpr uint8_t kMcrOut2 = 0x08;  // on a PC: gates the interrupt line
constexpr uint8_t kMcrLoopback = 0x10;
constexpr uint8_t kMcrWritable = 0x1F;
constexpr uint8_t kMcrReservedBits = uint8_t(~kMcrWritable);  // always read 0

// LSR
constexpr uint8_t kLsrDataReady = 0x01;
constexpr uint8_t kLsrOverrun = 0x02;
constexpr uint8_t kLsrParityError = 0x04;
constexpr uint8_t kLsrFramingError = 0x08;
constexpr uint8_t kLsrBreak = 0x10;
constexpr uint8_t kLsrThrEmpty = 0x20;
constexpr uint8_t kLsrTransmitterEmpty = 0x40;
constexpr uint8_t kLsrFifoError = 0x80;  // a character in the receive FIFO has an error
constexpr uint8_t kLsrErrorBits = kLsrOverrun | kLsrParityError | kLsrFramingError | kLsrBreak;

// MSR
constexpr uint8_t kMsrDeltaCts = 0x01;
constexpr uint8_t kMsrDeltaDsr = 0x02;
constexpr uint8_t kMsrTrailingRi = 0x04;  // RI went from on to off
constexpr uint8_t kMsrDeltaDcd = 0x08;
constexpr uint8_t kMsrDeltaBits = 0x0F;
constexpr uint8_t kMsrCts = 0x10;
constexpr uint8_t kMsrDsr = 0x20;
constexpr uint8_t kMsrRi = 0x40;
constexpr uint8_t kMsrDcd = 0x80;

// The baud generator divides a 1.8432 MHz crystal by 16 times the divisor.
constexpr int64_t kUartBaseBitsPerSecond = 115200;

}  // namespace pc
