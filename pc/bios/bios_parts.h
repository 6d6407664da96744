// The pieces InstallBios puts in the machine, each installed once per machine.
#pragma once

namespace pc {

void InstallSystemServices();  // int 15h, int 2Fh, int 29h, model byte, configuration table
void InstallVideoServices();   // int 10h

}  // namespace pc
