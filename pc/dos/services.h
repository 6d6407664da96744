// The int 21h services, one function per call, each taking the caller's
// registers. The dispatcher in dispatch.cpp picks them by AH.
#pragma once
#include <string>

#include "pc/core/regs.h"
#include "pc/dos/drive_names.h"
#include "pc/dos/errors.h"

namespace pc {

// Outcome of a call: carry clear, or carry set and AX = the error code.
void SucceedCall(Regs& regs);
void FailCall(Regs& regs, DosError error);
// The name at segment:offset; false when it has no end, the call then
// failed with 3.
bool NameAt(Regs& regs, uint16_t segment, uint16_t offset, std::string* name);
// Fails the call when a DOS open holds the file (delete, rename, replace):
// 5, and the extended error says 32.
bool RefuseFileInUse(Regs& regs, const ResolvedPath& path);

// Characters through standard input and output.
void DosReadCharEcho(Regs& regs);   // 01h
void DosWriteChar(Regs& regs);      // 02h
void DosDirectConsole(Regs& regs);  // 06h
void DosReadChar(Regs& regs);       // 07h, 08h
void DosWriteString(Regs& regs);    // 09h
void DosBufferedInput(Regs& regs);  // 0Ah
void DosInputStatus(Regs& regs);    // 0Bh

// Files by handle.
void DosCreate(Regs& regs);          // 3Ch
void DosOpen(Regs& regs);            // 3Dh
void DosClose(Regs& regs);           // 3Eh
void DosRead(Regs& regs);            // 3Fh
void DosWrite(Regs& regs);           // 40h
void DosDelete(Regs& regs);          // 41h
void DosSeek(Regs& regs);            // 42h
void DosAttributes(Regs& regs);      // 43h
void DosIoctl(Regs& regs);           // 44h
void DosDuplicate(Regs& regs);       // 45h
void DosForceDuplicate(Regs& regs);  // 46h
void DosRename(Regs& regs);          // 56h
void DosFileTime(Regs& regs);        // 57h
void DosCreateUnique(Regs& regs);    // 5Ah
void DosCreateNew(Regs& regs);       // 5Bh
void DosLockRecord(Regs& regs);      // 5Ch
void DosSetHandleCount(Regs& regs);  // 67h
void DosCommit(Regs& regs);          // 68h

// Searches.
void DosSetDta(Regs& regs);     // 1Ah
void DosGetDta(Regs& regs);     // 2Fh
void DosFindFirst(Regs& regs);  // 4Eh
void DosFindNext(Regs& regs);   // 4Fh

// Drives and directories.
void DosCurrentDrive(Regs& regs);      // 19h
void DosSelectDrive(Regs& regs);       // 0Eh
void DosCurrentDirectory(Regs& regs);  // 47h
void DosChangeDirectory(Regs& regs);   // 3Bh
void DosMakeDirectory(Regs& regs);     // 39h
void DosRemoveDirectory(Regs& regs);   // 3Ah
void DosFreeSpace(Regs& regs);         // 36h

// Date and time.
void DosGetDate(Regs& regs);  // 2Ah
void DosSetDate(Regs& regs);  // 2Bh
void DosGetTime(Regs& regs);  // 2Ch
void DosSetTime(Regs& regs);  // 2Dh

// Memory.
void DosAllocate(Regs& regs);  // 48h
void DosFree(Regs& regs);      // 49h
void DosResize(Regs& regs);    // 4Ah

// Programs.
void DosTerminate(Regs& regs);   // 4Ch (and 00h)
void DosExec(Regs& regs);        // 4Bh
void DosReturnCode(Regs& regs);  // 4Dh
void DosGetPsp(Regs& regs);      // 51h, 62h
void DosSetPsp(Regs& regs);      // 50h

// File control blocks.
void DosParseFcbName(Regs& regs);  // 29h

}  // namespace pc
