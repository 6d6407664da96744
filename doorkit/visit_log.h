// The visit's log, for the sysop to read afterwards: the start (node,
// caller, line), what the visit did (the line added, the time written
// back), every error, and the end with its error level and reason. The kit
// writes it as a DOS program would, through the machine's log service (int
// 2Fh AX=DB01h, pc/dos/machine_log_service.h); the machine stamps each line
// and shows what a caller typed as escapes, so texts go in as they are.
#pragma once
#include <string_view>

// One line (the machine takes up to 255 bytes of it).
void LogLine(std::string_view text);
// "error: " and the text: something went wrong, whether or not it ends the
// visit.
void LogError(std::string_view text);

// Why the visit is about to end ("time limit expired"), for the end line;
// whoever ends the program says it just before. The last one said counts.
// Without one the end line tells the usual reason of its error level.
void NoteEndReason(std::string_view reason);

// StartDoor's part: any reason of an earlier visit is forgotten first;
// once the mode is settled and before the link opens, the start line is
// written, with why the visit runs locally when a BBS file is missing
// (lineAsked: the drop file and the switches asked for the line).
void ForgetEndReason();
void LogVisitStart(bool lineAsked);

// The kit's exit handler calls this first, having put back the step before
// it: the end line's own step is chained in to run right after the handler,
// however the handler itself ends.
void ChainVisitEndLog();
