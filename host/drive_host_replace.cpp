#include "host/drive_host_replace.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/drive_host_errors.h"

namespace host {

namespace {

using pc::DosError;
using pc::kErrNone;

// As many links as the host follows in one name.
constexpr int kMostLinkHops = 40;
constexpr size_t kCopyChunkBytes = 64 * 1024;
constexpr mode_t kPermissionBits = 07777;
constexpr const char* kTemporarySuffix = ".XXXXXX";

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// The file the target names: through every link of the last part, to a
// file or to a name that does not exist yet.
bool FollowLinks(std::string path, std::string* resolved) {
  for (int hop = 0; hop < kMostLinkHops; ++hop) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *resolved = path;
      return true;
    }
    char buffer[PATH_MAX];
    ssize_t n = readlink(path.c_str(), buffer, sizeof buffer - 1);
    if (n < 0) return false;
    std::string link(buffer, size_t(n));
    path = link.front() == '/' ? link : FolderOf(path) + "/" + link;
  }
  errno = ELOOP;
  return false;
}

// The rename's folder entry on the disk too, where the host can say so.
void CommitFolder(const std::string& path) {
  int fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

bool CopyAll(int from, int to) {
  char buffer[kCopyChunkBytes];
  for (;;) {
    ssize_t got = read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    for (ssize_t done = 0; done < got;) {
      ssize_t put = write(to, buffer + done, size_t(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return false;
      done += put;
    }
  }
}

// A temporary copy of source beside target, committed, renamed over target.
DosError ReplaceByCopy(const std::string& source, const std::string& target) {
  int from = open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (from < 0) return DosErrorForErrno(errno);
  struct stat st;
  if (fstat(from, &st) != 0) {
    int error = errno;
    close(from);
    return DosErrorForErrno(error);
  }
  // Hidden from DOS (no 8.3 name) and made new, never through a link.
  std::string temporary = FolderOf(target) + "/." + BaseOf(target) + kTemporarySuffix;
  int to = mkostemp(temporary.data(), O_CLOEXEC);
  if (to < 0) {
    int error = errno;
    close(from);
    return DosErrorForErrno(error);
  }
  bool copied =
      fchmod(to, st.st_mode & kPermissionBits) == 0 && CopyAll(from, to) && fsync(to) == 0;
  int error = errno;
  close(from);
  if (close(to) != 0 && copied) {
    copied = false;
    error = errno;
  }
  if (!copied || rename(temporary.c_str(), target.c_str()) != 0) {
    if (copied) error = errno;
    unlink(temporary.c_str());
    return error == ENOSPC || error == EDQUOT ? pc::kErrDiskFull : DosErrorForErrno(error);
  }
  CommitFolder(target);
  // The new file has taken the target's place; its own name goes.
  unlink(source.c_str());
  return kErrNone;
}

}  // namespace

DosError ReplaceHostFile(const std::string& source, const std::string& target) {
  std::string resolved;
  if (!FollowLinks(target, &resolved)) return DosErrorForErrno(errno);
  if (rename(source.c_str(), resolved.c_str()) == 0) {
    CommitFolder(resolved);
    return kErrNone;
  }
  if (errno == EXDEV) return ReplaceByCopy(source, resolved);
  return DosErrorForErrno(errno);
}

}  // namespace host
