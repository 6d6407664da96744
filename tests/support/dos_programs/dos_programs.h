// Programs the shell's and DOS's tests run as children of an exec, served on
// the machine's drive Z: by ServeTestPrograms (after the machine is booted).
//
// Z:\REPORT.COM writes what it sees, one line each, CR LF after each:
//   TAIL=<the command tail, as PSP:80h holds it>
//   FCB1=<drive byte, two hex digits> <the 11 name characters at PSP:5Dh>
//   FCB2=<the same for PSP:6Ch>
//   ENV=<string>          one line per environment string, in order
//   PROGRAM=<the program's name after the environment's strings>
//   PARENT=<the parent's PSP segment, four hex digits>
//   HANDLES=<the handles it has open, decimal, divided by blanks>
//   LARGEST=<the largest free block in paragraphs (48h BX=FFFFh), decimal>
//   EMS=<free expanded memory in KB (int 67h 42h), 0 when there is none>
//   XMS=<free extended memory in KB (the driver's function 08h), 0 when none>
//   VECTOR nn=SSSS:OOOO   for each vector its environment variable VECTORS
//                         names (two hex digits each, divided by blanks)
// to the file its environment variable REPORT names (created or replaced),
// else to its standard output. It ends with the exit code its environment
// variable EXITCODE gives (decimal, through int 21h AH=4Ch), else returns 0.
//
// Z:\FILLMEM.COM overwrites every byte of conventional memory it can get
// with kFillByte: the rest of its own block (the largest free block when it
// started), then, while 48h BX=FFFFh offers any, the largest free block
// again and again. It returns 0 and DOS frees what it took.
#pragma once
#include <cstdint>

namespace testprograms {

constexpr uint8_t kFillByte = 0xE7;

void ServeTestPrograms();

}  // namespace testprograms
