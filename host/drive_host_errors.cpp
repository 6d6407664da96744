#include "host/drive_host_errors.h"

#include <cerrno>

namespace host {

pc::DosError DosErrorForErrno(int err) {
  using namespace pc;
  switch (err) {
    case 0:
      return kErrNone;
    case ENOENT:
      return kErrFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kErrPathNotFound;
    case EMFILE:
    case ENFILE:
      return kErrTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ENOTEMPTY:
    case ETXTBSY:
      return kErrAccessDenied;
    case EBADF:
      return kErrInvalidHandle;
    case EEXIST:
      return kErrFileExists;
    case EXDEV:
      return kErrNotSameDevice;
    case ENOSPC:
    case EDQUOT:
      return kErrDiskFull;
    case EAGAIN:
    case EBUSY:
      return kErrSharingViolation;
    case EINVAL:
      return kErrInvalidFunction;
    default:
      return kErrGeneralFailure;
  }
}

}  // namespace host
