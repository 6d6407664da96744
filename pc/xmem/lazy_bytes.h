// A block of bytes outside the machine's first megabyte, kept in host
// memory that is taken only where the program writes something other than
// zeros: an unwritten stretch reads as zeros and costs nothing, so a large
// expanded or extended memory leaves a visit's footprint as it was.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace pc {

class LazyBytes {
 public:
  LazyBytes() = default;
  explicit LazyBytes(uint32_t size);

  uint32_t size() const { return size_; }
  // Host bytes taken so far (for the tests of the footprint).
  uint32_t takenBytes() const;

  // The caller keeps offset + count within size().
  void Read(uint32_t offset, uint8_t* out, uint32_t count) const;
  void Write(uint32_t offset, const uint8_t* in, uint32_t count);

 private:
  static constexpr uint32_t kChunkBytes = 16 * 1024;
  uint32_t size_ = 0;
  std::vector<std::unique_ptr<uint8_t[]>> chunks_;  // null: never written, all zeros
};

}  // namespace pc
