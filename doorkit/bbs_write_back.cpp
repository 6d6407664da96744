#include "doorkit/bbs_write_back.h"

void WriteBackBbsFiles() {}
