// I/O checking. With ioChecks on, a failed file operation is a run-time
// error carrying the DOS error code or the runtime's own number. With it
// off, the error is kept for IoResult; until it is read, every further file
// operation does nothing, so a sequence of operations stops at its first
// failure.
#pragma once

namespace pc {

extern bool ioChecks;

// The kept error (0: none), which is cleared.
int IoResult();

// For file operations and for the owners of replaced file steps.
// An earlier error has not been read: the operation must do nothing.
bool IoErrorPending();
// Keeps `code` as the error of the operation under way (0 keeps nothing).
void SetIoError(int code);
// Ends an operation: with ioChecks on, a kept error becomes a run-time error
// at `caller` (the code address of the operation's caller).
void EndIo(const void* caller);

}  // namespace pc
