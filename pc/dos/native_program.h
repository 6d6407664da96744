// Programs the machine runs natively. The machine has no x86 processor: a
// program it runs is a C++ entry registered under a DOS name and served on
// the machine's own drive Z:. Its file there is a small image that carries a
// signature and the program's name, so that 4B00h knows it again, also in a
// copy on another drive; any other file is not a program the machine can
// load (4B00h fails with 0Bh, bad format).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// The entry of a program the machine runs natively, as the child of a DOS
// exec (int 21h AX=4B00h): its PSP is the current PSP (segment given), its
// environment block, command tail (PSP:80h) and file control blocks
// (PSP:5Ch, 6Ch) are in place as DOS builds them, its handles are
// inherited. It reaches DOS and the BIOS only through interrupts
// (pc::CallInterrupt / pc::MsDos with a pc::Regs), as a DOS program does.
// Its return value is its exit code (as int 21h AH=4Ch's AL); it may also
// end itself with int 21h AH=4Ch, which unwinds to the exec (ProgramExit).
using NativeProgramMain = uint8_t (*)(uint16_t pspSegment);

// The drive letter the machine serves its own programs on (Z:).
constexpr uint8_t kNativeProgramDrive = 25;

// Serves the program on Z: under its DOS name ("COMMAND.COM"); find
// first/next list it, 3Dh reads its image. Serving a name again replaces
// the entry.
void ServeNativeProgram(std::string_view dosName, NativeProgramMain main);

// The image a served program's file holds.
std::string NativeProgramImage(std::string_view dosName);

// The entry of the program whose image these bytes are, or nullptr when
// they are no image or name no served program.
NativeProgramMain NativeProgramOfImage(std::string_view bytes);

}  // namespace pc
