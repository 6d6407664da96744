// Host files as the tests read them, and a scratch folder of a test's own.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// Every byte of a file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// The lines of a text, each without its '\n'; a last line without one
// counts too.
std::vector<std::string> Lines(const std::string& text);

// The lines of a DOS text file, each ended by CR LF; bytes after the last
// CR LF are no line.
std::vector<std::string> DosLines(const std::string& bytes);

// A writable folder on another file system than the one that holds than
// (one of /dev/shm, /run, /var/tmp), or empty when there is none.
std::string BaseOnAnotherFileSystem(const std::filesystem::path& than);

// The folder's times are more than a second old (whole seconds apart from
// now), so that a drive checking listings by their times keeps one of it.
bool FolderSettled(const std::string& folder);

// A new folder under base (the host's temporary folder when empty), named
// prefix and six random characters, removed with everything in it when the
// test is done.
struct ScratchFolder {
  explicit ScratchFolder(const std::string& prefix = "glyph", const std::string& base = "");
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  // The host path of a file in the folder.
  std::string operator/(const std::string& name) const { return (path / name).string(); }
  std::filesystem::path path;
};

}  // namespace testsupport
