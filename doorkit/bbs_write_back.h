// The BBS's drop file and configuration go back at exit, so that what
// changed during the visit reaches the BBS.
#pragma once

// Writes each record back only when it was loaded. The records are not read
// yet, so there is nothing to write back.
void WriteBackBbsFiles();
