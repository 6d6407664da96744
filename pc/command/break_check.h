// Ctrl-C and Ctrl-Break for the interpreter. While it runs, its own handler
// stands on int 23h: a break that DOS sees while the interpreter itself
// reads is noted (the interpreter goes on, as DOS's own does, rather than
// ending); one that comes while a program it started runs goes to the
// handler that was there before, which ends that program. Between batch
// lines the interpreter looks for a break and asks whether to end the batch.
#pragma once
#include <cstdint>

#include "pc/core/memory.h"

namespace pc::command {

// Puts the interpreter's handler on int 23h for one run of the interpreter
// (of PSP psp) and the one before it back at the end, however the run ends.
class BreakHandlerScope {
 public:
  explicit BreakHandlerScope(uint16_t psp);
  ~BreakHandlerScope();
  BreakHandlerScope(const BreakHandlerScope&) = delete;
  BreakHandlerScope& operator=(const BreakHandlerScope&) = delete;

 private:
  FarPtr savedVector_;
  uint16_t outerPsp_;
  FarPtr outerHandler_;
  bool outerNoted_;
};

// A break to act on later (a program that ended on one, ^C at PAUSE).
void NoteBreak();
// True once for each break since the last look: one noted, or Ctrl-C or
// Ctrl-Break waiting in the keyboard's buffer, which is taken from it and
// shown as "^C" as DOS shows it.
bool TakeBreak();
// Forgets a break noted so far (one typed while a line was read has only
// dropped what was typed).
void ForgetBreak();
// "Terminate batch job (Y/N)? " until Y or N is typed; true for Y. Input
// from a file that has ended answers Y.
bool AskTerminateBatch();

}  // namespace pc::command
