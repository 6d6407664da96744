// The register block a software interrupt passes to its handler.
#pragma once
#include <cstdint>

namespace pc {

constexpr uint16_t kFlagCarry = 0x0001;
constexpr uint16_t kFlagZero = 0x0040;
constexpr uint16_t kFlagInterrupt = 0x0200;

struct Regs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  uint16_t si = 0, di = 0, bp = 0;
  uint16_t ds = 0, es = 0;
  uint16_t flags = 0;

  uint8_t al() const { return uint8_t(ax & 0xFF); }
  uint8_t ah() const { return uint8_t(ax >> 8); }
  uint8_t bl() const { return uint8_t(bx & 0xFF); }
  uint8_t bh() const { return uint8_t(bx >> 8); }
  uint8_t cl() const { return uint8_t(cx & 0xFF); }
  uint8_t ch() const { return uint8_t(cx >> 8); }
  uint8_t dl() const { return uint8_t(dx & 0xFF); }
  uint8_t dh() const { return uint8_t(dx >> 8); }
  void set_al(uint8_t v) { ax = uint16_t((ax & 0xFF00) | v); }
  void set_ah(uint8_t v) { ax = uint16_t((ax & 0x00FF) | v << 8); }
  void set_bl(uint8_t v) { bx = uint16_t((bx & 0xFF00) | v); }
  void set_bh(uint8_t v) { bx = uint16_t((bx & 0x00FF) | v << 8); }
  void set_cl(uint8_t v) { cx = uint16_t((cx & 0xFF00) | v); }
  void set_ch(uint8_t v) { cx = uint16_t((cx & 0x00FF) | v << 8); }
  void set_dl(uint8_t v) { dx = uint16_t((dx & 0xFF00) | v); }
  void set_dh(uint8_t v) { dx = uint16_t((dx & 0x00FF) | v << 8); }

  bool carry() const { return flags & kFlagCarry; }
  void set_carry(bool on) { flags = uint16_t(on ? flags | kFlagCarry : flags & ~kFlagCarry); }
  bool zero() const { return flags & kFlagZero; }
  void set_zero(bool on) { flags = uint16_t(on ? flags | kFlagZero : flags & ~kFlagZero); }
};

}  // namespace pc
