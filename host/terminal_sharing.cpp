#include "host/terminal_sharing.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

namespace host {

namespace {

// /dev/tty, which stands for the controlling terminal of whoever opens it.
const dev_t kControllingTtyAlias = makedev(5, 0);
// The controlling terminal is field 7 of /proc/self/stat, after the
// program name in parentheses (which may hold blanks).
constexpr char kProcessStat[] = "/proc/self/stat";
constexpr int kTtyFieldAfterName = 5;  // state, ppid, pgrp, session, tty_nr
constexpr int kDecimal = 10;
// How the kernel packs a device number there: minor bits 0-7 and 20-31,
// major bits 8-19.
constexpr unsigned long kMinorLowMask = 0xFF;
constexpr int kMajorShift = 8;
constexpr unsigned long kMajorMask = 0xFFF;
constexpr int kMinorHighShift = 12;
constexpr unsigned long kMinorHighMask = 0xFFF00;

// What a descriptor or path is: a character device by its device number,
// anything else by its file.
struct FileIdentity {
  bool characterDevice = false;
  dev_t device = 0;  // st_rdev of a character device, else st_dev
  ino_t inode = 0;
};

FileIdentity Identity(const struct stat& info) {
  if (S_ISCHR(info.st_mode)) return {true, info.st_rdev, 0};
  return {false, info.st_dev, info.st_ino};
}

bool Same(const FileIdentity& a, const FileIdentity& b) {
  return a.characterDevice == b.characterDevice && a.device == b.device && a.inode == b.inode;
}

std::optional<FileIdentity> OfDescriptor(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0) return std::nullopt;
  return Identity(info);
}

// The device number of the controlling terminal, when there is one.
std::optional<FileIdentity> ControllingTerminal() {
  std::ifstream in(kProcessStat);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t nameEnd = text.rfind(')');
  if (nameEnd == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(nameEnd + 1));
  std::string field;
  for (int i = 0; i < kTtyFieldAfterName; ++i) fields >> field;
  if (!fields) return std::nullopt;
  char* end = nullptr;
  unsigned long ttyNumber = std::strtoul(field.c_str(), &end, kDecimal);
  if (end == field.c_str() || *end != '\0' || ttyNumber == 0) return std::nullopt;
  unsigned major = unsigned((ttyNumber >> kMajorShift) & kMajorMask);
  unsigned minor =
      unsigned((ttyNumber & kMinorLowMask) | ((ttyNumber >> kMinorHighShift) & kMinorHighMask));
  return FileIdentity{true, makedev(major, minor), 0};
}

struct SysopTerminal {
  std::optional<FileIdentity> keyboard = OfDescriptor(STDIN_FILENO);
  std::optional<FileIdentity> screen = OfDescriptor(STDOUT_FILENO);
  std::optional<FileIdentity> controlling = ControllingTerminal();

  bool Holds(const FileIdentity& line) const {
    if (line.characterDevice && line.device == kControllingTtyAlias) return controlling.has_value();
    for (const std::optional<FileIdentity>& own : {keyboard, screen, controlling}) {
      if (own && Same(*own, line)) return true;
    }
    return false;
  }
};

bool SharesSysopTerminal(const LineSpec& line, const SysopTerminal& sysop) {
  switch (line.kind) {
    case LineSpec::Kind::kStdio:
      return true;
    case LineSpec::Kind::kFd: {
      if (line.fd == STDIN_FILENO || line.fd == STDOUT_FILENO) return true;
      std::optional<FileIdentity> file = OfDescriptor(line.fd);
      return file && sysop.Holds(*file);
    }
    case LineSpec::Kind::kTty: {
      if (line.path.empty()) {
        std::optional<FileIdentity> file = OfDescriptor(line.fd);
        return file && sysop.Holds(*file);
      }
      struct stat info;
      return stat(line.path.c_str(), &info) == 0 && sysop.Holds(Identity(info));
    }
    default:
      return false;
  }
}

bool OnStandardError(const LineSpec& line, const std::optional<FileIdentity>& standardError) {
  if (line.kind == LineSpec::Kind::kStdio) return true;
  if (line.kind == LineSpec::Kind::kFd && line.fd == STDERR_FILENO) return true;
  if (!standardError) return false;
  std::optional<FileIdentity> file;
  if (line.kind == LineSpec::Kind::kFd) file = OfDescriptor(line.fd);
  if (line.kind == LineSpec::Kind::kTty) {
    struct stat info;
    if (stat(line.path.c_str(), &info) == 0) file = Identity(info);
  }
  if (!file) return false;
  if (file->characterDevice && file->device == kControllingTtyAlias) {
    std::optional<FileIdentity> controlling = ControllingTerminal();
    return controlling && Same(*controlling, *standardError);
  }
  return Same(*file, *standardError);
}

}  // namespace

std::string LineOnStandardError(const SerialLineSettings& lines) {
  std::optional<FileIdentity> standardError = OfDescriptor(STDERR_FILENO);
  for (size_t i = 0; i < lines.com.size(); ++i) {
    if (OnStandardError(lines.com[i], standardError)) return ComSettingName(int(i));
  }
  return "";
}

std::string LineOnSysopTerminal(const SerialLineSettings& lines) {
  SysopTerminal sysop;
  for (size_t i = 0; i < lines.com.size(); ++i) {
    if (SharesSysopTerminal(lines.com[i], sysop)) return ComSettingName(int(i));
  }
  return "";
}

}  // namespace host
