// The words of a trapped run-time error's report.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// "DOS ERROR", "I/O ERROR", "CRITICAL ERROR", "FATAL ERROR" or "UNKNOWN ERROR".
std::string_view RunTimeErrorClass(uint8_t number);
// The message of a known error number; "Unkown." for every other.
std::string_view RunTimeErrorMessage(uint8_t number);
// "CLASS: message at SSSS:OOOO", as the log has it.
std::string RunTimeErrorText(uint8_t number, uint16_t segment, uint16_t offset);
// The report's line: "  CLASS: message at SSSS:OOOO".
std::string RunTimeErrorLine(uint8_t number, uint16_t segment, uint16_t offset);
