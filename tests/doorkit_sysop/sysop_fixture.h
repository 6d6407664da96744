// A fresh machine for the sysop's side: the local keyboard typing a key
// script, any video adapter, a host folder as the current directory, and the
// screen read back from video memory wherever the adapter keeps it.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "pc/core/machine.h"

struct SysopMachine {
  std::filesystem::path folder;
  // Boots with a manual clock at 1996-12-21 12:00:00 in local mode, as
  // StartDoor leaves it; the local keyboard types keyScript.
  explicit SysopMachine(const std::string& keyScript = "",
                        pc::VideoAdapter video = pc::VideoAdapter::kVga);
  ~SysopMachine();
  void WriteFile(const std::string& name, const std::string& bytes) const;
};

// One screen row (1-based) of page 0 as text, and one cell's attribute.
std::string Row(int row);
uint8_t Attr(int column, int row);
// The cursor of page 0, 1-based, in whole-screen coordinates.
int CursorX();
int CursorY();

// The drop record's numbers, little-endian.
void PutDropWord(uint16_t offset, uint16_t value);
void PutDropDword(uint16_t offset, uint32_t value);
void PutDropString(uint16_t offset, const std::string& text);
void PutConfigString(uint16_t offset, const std::string& text);
