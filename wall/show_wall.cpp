#include <string>

#include "doorkit/output/output.h"
#include "wall/wall.h"

namespace {

constexpr std::string_view kHeader = "@X06gLYPHrACK v1.o by tWIGmOTH of bRAMBLEs [bRL]!";
constexpr int kFrameWidth = 76;
constexpr std::string_view kLineTrail = "    ";  // four blanks after each line

constexpr uint8_t kHeaderColour = 8;
constexpr uint8_t kLinesColour = 2;
constexpr uint8_t kFrameColour = 1;

PString FrameLine() { return PString("@X07" + std::string(kFrameWidth, '=')); }

}  // namespace

WallLineArray WallLines;

void ShowWall() {
  ClearScreen();
  SetColour(kHeaderColour);
  WriteLine(PString(kHeader));
  WriteLine(FrameLine());
  SetColour(kLinesColour);
  for (const WallLine& line : WallLines)
    WriteLine(PString(std::string(line.view()) + std::string(kLineTrail)));
  SetColour(kFrameColour);
  WriteLine(FrameLine());
}
