// The runtime's error numbers. Numbers below 100 are DOS error codes passed
// on as they are; the runtime's own start at 100.
#pragma once

namespace pc {

// DOS codes the runtime reports as they come.
constexpr int kErrorFileNotFound = 2;
constexpr int kErrorPathNotFound = 3;
constexpr int kErrorTooManyOpenFiles = 4;
constexpr int kErrorAccessDenied = 5;
constexpr int kErrorInvalidHandle = 6;
constexpr int kErrorInvalidFileAccessCode = 12;
constexpr int kErrorInvalidDrive = 15;

// I/O errors of the runtime itself.
constexpr int kErrorDiskRead = 100;  // also: read past the end of a record file
constexpr int kErrorDiskWrite = 101;
constexpr int kErrorFileNotAssigned = 102;
constexpr int kErrorFileNotOpen = 103;
constexpr int kErrorFileNotOpenForInput = 104;
constexpr int kErrorFileNotOpenForOutput = 105;
constexpr int kErrorInvalidNumericFormat = 106;

// Fatal errors.
constexpr int kErrorDivisionByZero = 200;
constexpr int kErrorRangeCheck = 201;
constexpr int kErrorStackOverflow = 202;
constexpr int kErrorHeapOverflow = 203;
constexpr int kErrorInvalidPointer = 204;
constexpr int kErrorFloatOverflow = 205;
constexpr int kErrorFloatUnderflow = 206;
constexpr int kErrorInvalidFloatOperation = 207;
// A C++ exception of no kind the runtime knows reached the program's entry.
constexpr int kErrorUnhandledException = 217;

// Error levels of ends that are not run-time errors.
constexpr int kLevelBreak = 255;  // Ctrl-Break, or the host asked the program to stop
constexpr int kLevelHangup = 99;  // the host says the caller's line went away

}  // namespace pc
