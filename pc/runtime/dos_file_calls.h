// The DOS file calls the runtime makes, over int 21h: names and data go
// through the transfer area. Each returns 0 or the DOS error code.
#pragma once
#include <cstdint>
#include <string_view>

namespace pc {

constexpr uint16_t kNoHandle = 0xFFFF;
constexpr uint16_t kNormalAttributes = 0;

enum SeekOrigin : uint8_t { kSeekFromStart = 0, kSeekFromCurrent = 1, kSeekFromEnd = 2 };

int DosOpenFile(std::string_view name, uint8_t openMode, uint16_t* handle);       // 3Dh
int DosCreateFile(std::string_view name, uint16_t attributes, uint16_t* handle);  // 3Ch
int DosCloseFile(uint16_t handle);                                                // 3Eh
// Reads up to `size` bytes; *done is what came (less at the end of the file).
int DosReadFile(uint16_t handle, void* data, uint32_t size, uint32_t* done);  // 3Fh
// Writes `size` bytes; *done is what DOS took (less when the disk is full).
// Writing 0 bytes cuts the file at its position.
int DosWriteFile(uint16_t handle, const void* data, uint32_t size, uint32_t* done);       // 40h
int DosSeekFile(uint16_t handle, SeekOrigin origin, int32_t offset, uint32_t* position);  // 42h
int DosDeleteFile(std::string_view name);                                                 // 41h
int DosRenameFile(std::string_view from, std::string_view to);                            // 56h
// Puts what was written through the handle on the disk.
int DosCommitFile(uint16_t handle);  // 68h

// The machine's replace service (int 2Fh AX=DA01h): newFile takes target's
// place in one step, so that target is at every moment the old file or the
// new one; a target that is a link keeps its link and the file it leads to
// is replaced. 1 (invalid function) on a machine without the service.
int MachineReplaceFile(std::string_view newFile, std::string_view target);

}  // namespace pc
