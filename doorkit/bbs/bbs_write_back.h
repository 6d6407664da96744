// The BBS's drop file and configuration go back at exit, so that what
// changed during the visit reaches the BBS.
#pragma once

// Each record that was loaded is written back as the first record of its
// file, opened deny-all within its attempts; a file that stays locked is
// left as it was. Unless the time limit is off (-T), the drop record first
// gets the minutes left. A failing write or close is a run-time I/O error.
// Nothing is written when the records came from a text drop file.
void WriteBackBbsFiles();
