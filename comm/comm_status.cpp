#include "comm/port.h"

uint16_t CommStatus = kCommOk;
