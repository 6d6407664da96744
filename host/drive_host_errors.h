// Host errors as DOS errors, where a host folder drive meets Linux.
#pragma once
#include "pc/dos/errors.h"

namespace host {

// A host errno as the DOS error a program expects for it.
pc::DosError DosErrorForErrno(int err);

}  // namespace host
