// File systems of another machine, as statfs names them: NFS, SMB, CIFS,
// SMB2, NCP, AFS, 9P.
#pragma once
#include <algorithm>
#include <iterator>

namespace host {

constexpr long kRemoteFileSystems[] = {0x6969, 0x517B,     0xFF534D42, 0xFE534D42,
                                       0x564C, 0x5346414F, 0x01021997};

inline bool IsRemoteFileSystem(long statfsType) {
  return std::find(std::begin(kRemoteFileSystems), std::end(kRemoteFileSystems), statfsType) !=
         std::end(kRemoteFileSystems);
}

}  // namespace host
