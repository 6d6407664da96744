// The class and message words of the run-time error report.
#include "doorkit/link/runtime_error_text.h"

#include <gtest/gtest.h>

namespace {

TEST(RunTimeErrorText, ClassByNumberRange) {
  struct Case {
    int number;
    const char* word;
  } cases[] = {
      {0, "UNKNOWN ERROR"}, {1, "DOS ERROR"},        {99, "DOS ERROR"},       {100, "I/O ERROR"},
      {149, "I/O ERROR"},   {150, "CRITICAL ERROR"}, {199, "CRITICAL ERROR"}, {200, "FATAL ERROR"},
      {249, "FATAL ERROR"}, {250, "UNKNOWN ERROR"},  {255, "UNKNOWN ERROR"},
  };
  for (const Case& c : cases) EXPECT_EQ(RunTimeErrorClass(c.number), c.word) << c.number;
}

TEST(RunTimeErrorText, MessagesAndTheUnknownOnes) {
  EXPECT_EQ(RunTimeErrorMessage(2), "File not found");
  EXPECT_EQ(RunTimeErrorMessage(17), "Can't rename across drives");
  EXPECT_EQ(RunTimeErrorMessage(106), "Bad numeric format");
  EXPECT_EQ(RunTimeErrorMessage(162), "Hardware failure");
  EXPECT_EQ(RunTimeErrorMessage(203), "Heap overflow (Not enough memory to run)");
  EXPECT_EQ(RunTimeErrorMessage(207), "Bad floating point operation");
  for (int unlisted : {0, 1, 7, 99, 107, 163, 208, 255}) {
    EXPECT_EQ(RunTimeErrorMessage(unlisted), "Unkown.") << unlisted;
  }
}

TEST(RunTimeErrorText, ReportLineCarriesTheCodeAddressInUpperHex) {
  EXPECT_EQ(RunTimeErrorLine(200, 0, 0x1A3), "  FATAL ERROR: Division by zero at 0000:01A3");
  EXPECT_EQ(RunTimeErrorLine(101, 0xBEEF, 0xF), "  I/O ERROR: Disk write error at BEEF:000F");
  EXPECT_EQ(RunTimeErrorLine(251, 0x12, 0xABCD), "  UNKNOWN ERROR: Unkown. at 0012:ABCD");
}

}  // namespace
