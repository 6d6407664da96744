// A plain Linux reader of the wall file, as a web page or a script would
// read it, in a process of its own: it opens and reads the wall again and
// again until it is stopped, and counts what it found.
#pragma once
#include <sys/types.h>

#include <filesystem>

class WallReader {
 public:
  struct Counts {
    int reads = 0;
    int missing = 0;  // no wall there
    int broken = 0;   // a wall that was not ten whole lines ended by CR LF
  };

  // Starts reading at once; started() is false when it could not start.
  explicit WallReader(const std::filesystem::path& wall);
  ~WallReader();
  WallReader(const WallReader&) = delete;
  WallReader& operator=(const WallReader&) = delete;

  bool started() const { return pid_ > 0; }
  // Stops the reader; what it found (all zero when it never ran).
  Counts Stop();

 private:
  pid_t pid_ = -1;
  int report_ = -1;
};
