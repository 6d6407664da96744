#include "doorkit/sysop_keys.h"

bool HandleSysopKey(uint8_t) { return false; }
