// The one-liner wall: ten lines left by callers, oldest first, kept in
// GLYPHRAC.DAT in the door's current directory.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "base/pstring.h"

constexpr int kWallLineCount = 10;
constexpr uint8_t kWallLineCapacity = 75;
constexpr uint8_t kNewLineMaxLength = 73;
constexpr std::string_view kWallFileName = "GLYPHRAC.DAT";
constexpr std::string_view kDefaultWallLine =
    "gLYPHrACK v1.o fOR pC-eXPRESS v1.2o+ Coded by tWIGmOTH of [bRAMBLEs]!";

// Line 1 (index 0) is the oldest, line 10 the newest. A line holds what the
// caller typed, codes included; they are expanded only when shown.
using WallLine = FixedString<kWallLineCapacity>;
using WallLineArray = std::array<WallLine, kWallLineCount>;
extern WallLineArray WallLines;

// Reads the wall, creating it with ten default lines when there is none.
void LoadWall();
// The framed, coloured listing of the ten lines.
void ShowWall();
// Reads the caller's new line and adds it to the bottom of the wall file.
void AddWallLine();
// Ten copies of the default line: a new wall.
WallLineArray DefaultWallLines();
// The door from start to end: StartDoor, title, load, show, add, level 0.
void WallMain();
// The program's entry: the subsystems' initialisations, then WallMain.
void WallProgram();
