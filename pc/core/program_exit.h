// The end of the program: DOS function 4Ch throws this to the program's
// entry, after the runtime has run its exit procedures.
#pragma once

namespace pc {

struct ProgramExit {
  int errorLevel = 0;
};

}  // namespace pc
