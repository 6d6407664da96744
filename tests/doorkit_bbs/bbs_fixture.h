// A host folder playing the BBS directory, BBS files made in it with the
// sysop's pcefile tool, and a machine booted with a command line and an
// environment.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"

struct BbsFolder : testsupport::ScratchFolder {
  BbsFolder() : ScratchFolder("bbs") {}
  std::filesystem::path File(const std::string& name) const { return path / name; }
  // The folder as a DOS name on drive C: (the host's root), "C:\TMP\...".
  std::string DosName() const;
  std::string Read(const std::string& name) const;
  void Write(const std::string& name, const std::string& bytes) const;
};

// Runs pcefile with the arguments; its exit status.
int RunPcefile(const std::vector<std::string>& args);

// BootDoorMachine at the local time, then the program loaded anew with the
// command-line arguments and the environment strings (NAME=value). The kit
// is at its load-time values: time limit on, carrier check on.
void BootWithCommandLine(int64_t startLocalSeconds, const std::vector<std::string>& args,
                         const std::vector<std::string>& environment,
                         const std::string& workingDirectory = "");

// A little-endian word of a byte string.
uint16_t WordAt(const std::string& bytes, size_t offset);

// Another process holding a host file open through the DOS of a machine of
// its own, with an open-mode byte (access and sharing), until it is
// destroyed.
class FileHolder {
 public:
  FileHolder(const std::filesystem::path& file, uint8_t openMode);
  ~FileHolder();
  FileHolder(const FileHolder&) = delete;
  FileHolder& operator=(const FileHolder&) = delete;
  // Whether the holder's open succeeded.
  bool holding() const { return holding_; }

 private:
  int pid_ = -1;
  int release_ = -1;
  bool holding_ = false;
};
