// The DOS calls the test programs make, each through int 21h as a DOS
// program makes them, with a small work area in the program's own segment
// (behind its image, where a .COM file's data would be).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testprograms {

struct EnvironmentBlock {
  std::vector<std::string> strings;
  std::string program;  // the name after the strings
  // The value of NAME=, or "".
  std::string Value(const std::string& name) const;
};

EnvironmentBlock ReadEnvironment(uint16_t segment);
bool HandleOpen(uint16_t handle);  // 4400h succeeds
uint16_t LargestFreeBlock();       // 48h with FFFFh
// 3Ch; the handle, or -(DOS error).
int CreateFile(uint16_t psp, const std::string& name);
void WriteAll(uint16_t psp, uint16_t handle, const std::string& bytes);
void CloseFile(uint16_t handle);
[[noreturn]] void EndWith(uint8_t exitCode);  // 4Ch

uint8_t ReportProgram(uint16_t psp);
uint8_t FillProgram(uint16_t psp);

}  // namespace testprograms
