#include "pc/runtime/file_mode.h"

namespace pc {

uint8_t fileMode = kDefaultFileMode;

}  // namespace pc
