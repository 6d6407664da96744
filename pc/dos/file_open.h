// Opening and creating files by DOS name: the one path behind 3Ch, 3Dh, 5Ah
// and 5Bh, with the sharing check and the critical error it may raise.
#pragma once
#include <cstdint>
#include <string>

#include "pc/dos/errors.h"

namespace pc {

enum class CreateKind {
  kOpenExisting,      // 3Dh
  kCreateOrTruncate,  // 3Ch
  kCreateNew,         // 5Bh, 5Ah: never through a link, even one to nothing
};

// DOS attribute bits.
constexpr uint16_t kAttrReadOnly = 0x01;
constexpr uint16_t kAttrHidden = 0x02;
constexpr uint16_t kAttrSystem = 0x04;
constexpr uint16_t kAttrVolume = 0x08;
constexpr uint16_t kAttrDirectory = 0x10;
constexpr uint16_t kAttrArchive = 0x20;

// Opens or creates the file and gives it the current program's lowest free
// handle. Creating opens read/write in compatibility mode.
DosError OpenDosFile(const std::string& dosName, uint8_t openMode, CreateKind kind,
                     uint16_t attributes, uint16_t* handle);

}  // namespace pc
