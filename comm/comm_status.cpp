#include "comm/port.h"

uint16_t CommStatus = kCommOk;

uint16_t GetCommStatus() { return CommStatus; }
void SetCommStatus(uint16_t status) { CommStatus = status; }
