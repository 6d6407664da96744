#include "wall/app/usage.h"

#include "doorkit/bbs/command_line.h"
#include "doorkit/bbs/text_drop_file.h"
#include "host/drop_file_drive.h"
#include "host/drop_file_line.h"
#include "host/settings.h"

// One line of the text tells both.
static_assert(host::kBadSettingsExitStatus == kBadNodeValue);

std::string GlyphrackUsage() {
  const std::string drive(1, host::kDropFileDriveLetter);
  return "Usage: glyphrack [SWITCH...] [--dropfile=PATH]\n"
         "       glyphrack --help | --version\n"
         "\n"
         "gLYPHrACK, a one-liner wall door: each caller sees the wall's ten lines\n"
         "and adds one. It runs on a small emulated PC, as the BBS starts it for one\n"
         "caller on one node.\n"
         "\n"
         "Switches, as the BBS gives them (\"-\" or \"/\", any case):\n"
         "  -Nn   node n (0 to 9): the files PCEDOOR.DAn and EXPRESS.CFn\n"
         "  -A    no ANSI colour            -C    no carrier check\n"
         "  -D    screen writes through the video BIOS\n"
         "  -I    the internal ANSI emulator\n"
         "  -L    local mode                -T    no time limit\n"
         "  -Q    no bells on the local screen\n"
         "  -?    the door kit's own help screen\n"
         "\n"
         "Files:\n"
         "  PCEDOOR.DAn, EXPRESS.CFn  the BBS's drop file and configuration of node n,\n"
         "             in the directory PCEXPRESS names (else the current one); read at\n"
         "             the start, written back at the end\n"
         "  CONFER.CFG, BBS.DAT  the conference list and the call counter there\n"
         "  GLYPHRAC.DAT  the wall, in the current directory, shared by every node\n"
         "\n"
         "  --dropfile=PATH  the drop file of another BBS instead: DOOR32.SYS,\n"
         "             DOOR.SYS (52 lines, or the older 31) or DORINFOn.DEF, chosen by\n"
         "             its name in any case. Its folder is drive " +
         drive +
         ": (read-only), and the\n"
         "             door reads the file as " +
         drive +
         ":\\NAME, which the DOS environment variable\n"
         "             DROPFILE holds. The kit's own files are then neither read nor\n"
         "             written, the BBS's file is never written, and the node is the\n"
         "             file's unless -N is given. A DOOR32.SYS of comm type 2 makes the\n"
         "             inherited socket of its line 2 the caller's line (COM1 through\n"
         "             the modem, telnet); type 1 an inherited serial device or pty;\n"
         "             0 local. A VPC_COM1 setting wins over it.\n"
         "  --help     this text            --version  the version\n"
         "\n"
         "Settings, in the environment (the README tells each one):\n"
         "  PCEXPRESS  the BBS directory\n"
         "  VPC_SCREEN tty, none or dump:PATH   VPC_KEYS  keys typed on the local keyboard\n"
         "  VPC_CLOCK  real, a start time, ,xF or ,manual\n"
         "  VPC_VIDEO  vga, ega, cga or mda     VPC_DOS   the DOS version\n"
         "  VPC_DRIVE_C .. VPC_DRIVE_Z  host folders as drives (not " +
         drive +
         ": with --dropfile)\n"
         "  VPC_SOUND  bell or none            VPC_WATCH a socket to watch the node on\n"
         "  VPC_COM1 .. VPC_COM8  the serial lines: none, absent, listen:ADDR:PORT,\n"
         "             tcp:HOST:PORT, fd:N, tty:PATH or stdio (,raw ,escape ,utf8)\n"
         "  VPC_FOSSIL on or off   VPC_UART 8250b, 16450, 16550 or 16550a\n"
         "  VPC_UART_PACING on or off\n"
         "  VPC_LOG    a log file, or none (else standard error, when no line is on it)\n"
         "\n"
         "Error levels (the exit status):\n"
         "  0    a normal end; time up or no key for three minutes; the sysop's\n"
         "       hang-up; a help screen shown; a run-time error reported\n"
         "  " +
         std::to_string(kBadArgument) +
         "    the sysop threw the caller out; an unknown or incorrect switch\n"
         "  " +
         std::to_string(kBadNodeValue) +
         "    a bad -N value; before the door starts, a bad VPC_ setting or a bad\n"
         "       use of --dropfile (no path, given twice, VPC_DRIVE_" +
         drive +
         " set as well)\n"
         "  " +
         std::to_string(kDropFileErrorLevel) +
         "    the drop file cannot be read, is malformed, or has a name no format has\n"
         "  " +
         std::to_string(host::kDropFileLineExitStatus) +
         "    DOOR32.SYS names a handle that is not an open connected socket (type 2)\n"
         "       or an open serial device or pty (type 1)\n"
         "  99   carrier lost or missing; the wall cannot be made\n"
         "  255  Ctrl-Break (Ctrl-C on the sysop's terminal)\n"
         "  8, 84, 134, 197, 202  the serial port could not be opened: no memory, no\n"
         "       free port slot, no FOSSIL, a value out of range (a port outside 1-8),\n"
         "       no UART at the address\n";
}
