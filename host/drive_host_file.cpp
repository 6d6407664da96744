#include "host/drive_host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/drive_host_errors.h"
#include "host/drive_host_share.h"

namespace host {

namespace {

using pc::DosError;
using pc::kErrNone;

constexpr mode_t kNewFileMode = 0666;  // narrowed by the host's umask

bool ApplyLock(int fd, short type, uint32_t offset, uint32_t length) {
  struct flock fl = {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = off_t(offset);
  fl.l_len = off_t(length);
  for (;;) {
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
    if (errno != EINTR) return false;
  }
}

class HostFile : public pc::DriveFile {
 public:
  HostFile(int fd, bool readable, bool writable)
      : fd_(fd), readable_(readable), writable_(writable) {}
  ~HostFile() override { close(fd_); }  // closing drops the sharing and record locks

  pc::ShareOutcome TakeShare(uint8_t access, uint8_t sharing, bool readOnlyFile) override {
    return AcquireShare(fd_, readable_, writable_, access, sharing, readOnlyFile);
  }

  DosError Read(uint32_t offset, uint8_t* data, size_t count, size_t* got) override {
    *got = 0;
    ssize_t n = pread(fd_, data, count, off_t(offset));
    if (n < 0) return errno == EIO ? pc::kErrReadFault : DosErrorForErrno(errno);
    *got = size_t(n);
    return kErrNone;
  }

  DosError Write(uint32_t offset, const uint8_t* data, size_t count, size_t* put) override {
    *put = 0;
    ssize_t n = pwrite(fd_, data, count, off_t(offset));
    if (n >= 0) {
      *put = size_t(n);
      return kErrNone;
    }
    if (errno == ENOSPC || errno == EDQUOT) return kErrNone;  // a full disk: a short count
    return errno == EIO ? pc::kErrWriteFault : DosErrorForErrno(errno);
  }

  DosError Resize(uint32_t size) override {
    return ftruncate(fd_, off_t(size)) == 0 ? kErrNone : DosErrorForErrno(errno);
  }

  DosError Size(uint64_t* size) override {
    struct stat st;
    if (fstat(fd_, &st) != 0) return DosErrorForErrno(errno);
    *size = uint64_t(st.st_size);
    return kErrNone;
  }

  DosError Commit() override {
    if (fsync(fd_) == 0) return kErrNone;
    return errno == EIO ? pc::kErrWriteFault : DosErrorForErrno(errno);
  }

  DosError Modified(int64_t* seconds) override {
    struct stat st;
    if (fstat(fd_, &st) != 0) return DosErrorForErrno(errno);
    *seconds = int64_t(st.st_mtime);
    return kErrNone;
  }

  DosError SetModified(int64_t seconds) override {
    struct timespec times[2] = {{time_t(seconds), 0}, {time_t(seconds), 0}};
    return futimens(fd_, times) == 0 ? kErrNone : DosErrorForErrno(errno);
  }

  DosError LockRange(uint32_t offset, uint32_t length) override {
    // The lock must exclude every other open: a write lock, which needs a
    // descriptor that can write; a read-only one can only share its lock.
    short type = writable_ ? F_WRLCK : F_RDLCK;
    if (ApplyLock(fd_, type, offset, length)) return kErrNone;
    return errno == EAGAIN || errno == EACCES ? pc::kErrLockViolation : DosErrorForErrno(errno);
  }

  void UnlockRange(uint32_t offset, uint32_t length) override {
    ApplyLock(fd_, F_UNLCK, offset, length);
  }

  bool RangeLockedByOthers(uint32_t offset, uint32_t length, bool forWriting) override {
    // Reading meets only the exclusive locks; writing meets every lock.
    struct flock fl = {};
    fl.l_type = forWriting ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(offset);
    fl.l_len = off_t(length);
    if (fcntl(fd_, F_OFD_GETLK, &fl) != 0) return false;
    return fl.l_type != F_UNLCK;
  }

 private:
  int fd_;
  bool readable_;
  bool writable_;
};

struct HostOpen {
  int fd = -1;
  bool readable = false;
  bool writable = false;
  bool created = false;
  int error = 0;
};

// The sequence of opens: a new file first where one may be made, then
// read/write, then what the host still allows.
HostOpen OpenHost(const std::string& path, uint8_t access, pc::OpenHow how) {
  HostOpen h;
  // Non-blocking, so that a pipe put in a file's place cannot stop us; a
  // plain file does not care.
  int flags = O_CLOEXEC | O_NONBLOCK;
  if (how != pc::OpenHow::kExisting) {
    h.fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | flags, kNewFileMode);
    if (h.fd >= 0) {
      h.readable = h.writable = h.created = true;
      return h;
    }
    if (errno != EEXIST || how == pc::OpenHow::kCreateNew) {
      h.error = errno;
      return h;
    }
  }
  h.fd = open(path.c_str(), O_RDWR | flags);
  if (h.fd >= 0) {
    h.readable = h.writable = true;
    return h;
  }
  if (errno != EACCES && errno != EROFS && errno != EPERM && errno != ETXTBSY) {
    h.error = errno;
    return h;
  }
  bool reads = pc::AccessReads(access) && how == pc::OpenHow::kExisting;
  h.fd = open(path.c_str(), (reads ? O_RDONLY : O_WRONLY) | flags);
  if (h.fd < 0) {
    h.error = errno;
    return h;
  }
  h.readable = reads;
  h.writable = !reads;
  return h;
}

}  // namespace

DosError OpenHostFile(const std::string& hostPath, pc::OpenHow how, uint8_t access,
                      pc::OpenedFile* opened) {
  HostOpen h = OpenHost(hostPath, access, how);
  if (h.fd < 0) return h.error == EEXIST ? pc::kErrFileExists : DosErrorForErrno(h.error);
  // Only plain files: a host device or pipe is no DOS file.
  struct stat st;
  if (fstat(h.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(h.fd);
    return pc::kErrAccessDenied;
  }
  // Of the status flags that F_SETFL sets, the open asked only for
  // O_NONBLOCK: none of them is wanted from now on.
  fcntl(h.fd, F_SETFL, 0);
  opened->file = std::make_unique<HostFile>(h.fd, h.readable, h.writable);
  opened->created = h.created;
  return kErrNone;
}

}  // namespace host
