#include "shell/redirect_std_handle.h"

#include <string>

#include "pc/core/interrupts.h"
#include "shell/resident_layout.h"

namespace {

constexpr uint16_t kDosOpenRead = 0x3D00;
constexpr uint16_t kDosOpenReadWrite = 0x3D02;
constexpr uint8_t kDosCreate = 0x3C;
constexpr uint8_t kDosClose = 0x3E;
constexpr uint16_t kDosSeekFromEnd = 0x4202;
constexpr uint8_t kDosDuplicate = 0x45;
constexpr uint8_t kDosForceDuplicate = 0x46;
constexpr uint16_t kErrPathNotFound = 3;
constexpr char kAppendMark = '>';

pc::Regs Dos(pc::Regs r) {
  r.set_carry(true);
  pc::MsDos(r);
  return r;
}

void Close(uint16_t handle) {
  pc::Regs r;
  r.set_ah(kDosClose);
  r.bx = handle;
  Dos(r);
}

}  // namespace

uint16_t RedirectStdHandle(uint16_t handle, const PString& name, uint16_t& keptDuplicate,
                           uint16_t psp, uint16_t nameOffset) {
  keptDuplicate = kNotRedirected;
  if (name.empty()) return 0;
  bool append = handle != 0 && name[0] == kAppendMark;
  std::string z(name.view().substr(append ? 1 : 0));
  if (z.size() + 1 > resident::kProgramPathBytes) return kErrPathNotFound;
  z.push_back('\0');
  pc::CopyToMemory(psp, nameOffset, z.data(), uint32_t(z.size()));

  pc::Regs r;
  r.ds = psp;
  r.dx = nameOffset;
  uint16_t file;
  if (handle == 0) {
    r.ax = kDosOpenRead;
    r = Dos(r);
    if (r.carry()) return r.ax;
    file = r.ax;
  } else {
    bool opened = false;
    if (append) {
      r.ax = kDosOpenReadWrite;
      pc::Regs o = Dos(r);
      if (!o.carry()) {
        file = o.ax;
        pc::Regs s;
        s.ax = kDosSeekFromEnd;
        s.bx = file;
        s = Dos(s);
        if (s.carry()) {
          Close(file);
          return s.ax;
        }
        opened = true;
      }
    }
    if (!opened) {
      pc::Regs c;
      c.set_ah(kDosCreate);
      c.cx = 0;
      c.ds = psp;
      c.dx = nameOffset;
      c = Dos(c);
      if (c.carry()) return c.ax;
      file = c.ax;
    }
  }
  pc::Regs d;
  d.set_ah(kDosDuplicate);
  d.bx = handle;
  d = Dos(d);
  if (d.carry()) {
    Close(file);
    return d.ax;
  }
  pc::Regs f;
  f.set_ah(kDosForceDuplicate);
  f.bx = file;
  f.cx = handle;
  f = Dos(f);
  if (f.carry()) {
    Close(d.ax);
    Close(file);
    return f.ax;
  }
  keptDuplicate = d.ax;
  Close(file);
  return 0;
}
