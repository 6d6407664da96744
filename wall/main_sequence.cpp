#include <string>

#include "console/format.h"
#include "doorkit/output/output.h"
#include "doorkit/program_start.h"
#include "doorkit/session.h"
#include "doorkit/start_door.h"
#include "doorkit/sysop/status_bar.h"
#include "pc/runtime/exit.h"
#include "wall/wall.h"

namespace {

constexpr std::string_view kTitle =
    " gLYPHrACK v1.o fOR pC-eXPRESS Coded by tWIGmOTH of [bRAMBLEs]!    ";
constexpr uint8_t kTitleWidth = 84;
constexpr uint8_t kTitlePage = 9;

}  // namespace

void WallMain() {
  StartDoor();
  DoorSession.doorTitle =
      PString(" " + std::string(CentreText(PString(kTitle), kTitleWidth, ' ').view()));
  ShowBarPage(kTitlePage);
  ClearScreen();
  // The wall always sends colour, whatever the drop file or the switches said.
  DoorSession.ansiEnabled = true;
  LoadWall();
  ShowWall();
  AddWallLine();
  pc::Halt(0);
}

void WallProgram() {
  RunSubsystemInitialisations();
  WallMain();
}
