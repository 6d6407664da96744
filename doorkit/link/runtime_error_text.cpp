#include "doorkit/link/runtime_error_text.h"

#include <cstdio>

namespace {

struct ErrorMessage {
  uint8_t number;
  std::string_view text;
};

// 1 to 99 are DOS error codes, 150 to 162 are 150 plus the DOS critical-error
// code, the rest the runtime's own.
constexpr ErrorMessage kMessages[] = {
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {6, "Bad file handle"},
    {12, "Bad file access code"},
    {15, "Bad drive number"},
    {16, "Can't remove current dir"},
    {17, "Can't rename across drives"},
    {100, "Disk read error, read past eof on Typed File"},
    {101, "Disk write error"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Bad numeric format"},
    {150, "Disk is write-protected"},
    {151, "Unknown diskette unit"},
    {152, "Drive not ready"},
    {153, "Unknown command"},
    {154, "CRC error in data"},
    {155, "Bad drive request structure length"},
    {156, "Disk seek error"},
    {157, "Unknown diskette type"},
    {158, "Sector not found"},
    {159, "Printer out of paper"},
    {160, "Device write fault"},
    {161, "Device read fault"},
    {162, "Hardware failure"},
    {200, "Division by zero"},
    {201, "Range check"},
    {202, "Stack overflow"},
    {203, "Heap overflow (Not enough memory to run)"},
    {204, "Bad pointer operation"},
    {205, "Floating point overflow"},
    {206, "Floating point underflow"},
    {207, "Bad floating point operation"},
};

constexpr uint8_t kIoErrorFirst = 100;
constexpr uint8_t kCriticalErrorFirst = 150;
constexpr uint8_t kFatalErrorFirst = 200;
constexpr uint8_t kUnknownErrorFirst = 250;

}  // namespace

std::string_view RunTimeErrorClass(uint8_t number) {
  if (number == 0 || number >= kUnknownErrorFirst) return "UNKNOWN ERROR";
  if (number < kIoErrorFirst) return "DOS ERROR";
  if (number < kCriticalErrorFirst) return "I/O ERROR";
  if (number < kFatalErrorFirst) return "CRITICAL ERROR";
  return "FATAL ERROR";
}

std::string_view RunTimeErrorMessage(uint8_t number) {
  for (const ErrorMessage& m : kMessages) {
    if (m.number == number) return m.text;
  }
  return "Unkown.";
}

std::string RunTimeErrorText(uint8_t number, uint16_t segment, uint16_t offset) {
  char address[10];
  std::snprintf(address, sizeof address, "%04X:%04X", segment, offset);
  return std::string(RunTimeErrorClass(number)) + ": " + std::string(RunTimeErrorMessage(number)) +
         " at " + address;
}

std::string RunTimeErrorLine(uint8_t number, uint16_t segment, uint16_t offset) {
  return "  " + RunTimeErrorText(number, segment, offset);
}
