#include "doorkit/status_bar.h"

void ShowBarPage(uint8_t) {}
