#include "doorkit/command_line.h"

void ParseCommandLine() {}
