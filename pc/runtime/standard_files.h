// The standard text files. RunProgram binds both to the console: Input reads
// a line typed on the local keyboard, echoed; what is written to Output goes
// to the local screen alone, through the console runtime, at each write.
#pragma once
#include "pc/runtime/text_file.h"

namespace pc {

extern TextFile Input;
extern TextFile Output;

// Makes `file` a console file: opened for input it reads the keyboard,
// opened for output it writes to the screen.
void AssignConsole(TextFile& file);

}  // namespace pc
