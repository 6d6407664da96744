#include "console/share_mode.h"

namespace {

constexpr uint8_t kShareDenyAll = 0x10;
constexpr uint8_t kShareDenyWrite = 0x20;
constexpr uint8_t kShareDenyRead = 0x30;
constexpr uint8_t kShareDenyNone = 0x40;

}  // namespace

void SetShareMode(bool othersRead, bool othersWrite) {
  uint8_t sharing = othersRead ? (othersWrite ? kShareDenyNone : kShareDenyWrite)
                               : (othersWrite ? kShareDenyRead : kShareDenyAll);
  fileOpenMode = pc::kAccessReadWrite | sharing;
}
