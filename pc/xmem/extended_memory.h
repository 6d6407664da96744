// The extended-memory driver: blocks of memory beyond the first megabyte
// (host memory here), found through int 2Fh (AX=4300h answers AL=80h,
// AX=4310h gives the driver's entry in ES:BX) and served by a far call to
// that entry with the function in AH. The function set is that of version
// 2.00 without the high memory area, the A20 line or upper memory blocks:
// version, query free, allocate, free, move, handle information.
#pragma once
#include <cstdint>

namespace pc {

// Installs the driver with sizeKb of extended memory, or nothing when
// sizeKb is 0. Blocks take host memory only as they are written.
void InstallExtendedMemory(uint32_t sizeKb);

}  // namespace pc
