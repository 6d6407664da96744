#include "pc/xmem/lazy_bytes.h"

#include <algorithm>
#include <cstring>

namespace pc {

namespace {

bool AllZero(const uint8_t* bytes, uint32_t count) {
  return std::all_of(bytes, bytes + count, [](uint8_t b) { return b == 0; });
}

}  // namespace

LazyBytes::LazyBytes(uint32_t size)
    : size_(size), chunks_((uint64_t(size) + kChunkBytes - 1) / kChunkBytes) {}

uint32_t LazyBytes::takenBytes() const {
  uint32_t taken = 0;
  for (const auto& chunk : chunks_) {
    if (chunk) taken += kChunkBytes;
  }
  return taken;
}

void LazyBytes::Read(uint32_t offset, uint8_t* out, uint32_t count) const {
  while (count > 0) {
    uint32_t within = offset % kChunkBytes;
    uint32_t piece = std::min(count, kChunkBytes - within);
    const auto& chunk = chunks_[offset / kChunkBytes];
    if (chunk) {
      std::memcpy(out, chunk.get() + within, piece);
    } else {
      std::memset(out, 0, piece);
    }
    offset += piece;
    out += piece;
    count -= piece;
  }
}

void LazyBytes::Write(uint32_t offset, const uint8_t* in, uint32_t count) {
  while (count > 0) {
    uint32_t within = offset % kChunkBytes;
    uint32_t piece = std::min(count, kChunkBytes - within);
    auto& chunk = chunks_[offset / kChunkBytes];
    if (!chunk && !AllZero(in, piece)) chunk = std::make_unique<uint8_t[]>(kChunkBytes);
    if (chunk) std::memcpy(chunk.get() + within, in, piece);
    offset += piece;
    in += piece;
    count -= piece;
  }
}

}  // namespace pc
