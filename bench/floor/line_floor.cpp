// The plain-host floor of the door's line figures: what a program with no
// machine under it does on the same connection, so that bench/remote_call.py
// can print it beside each figure.
//
//   bench_line_floor echo FD        echoes every byte read from FD back to
//                                   it, until the connection ends;
//   bench_line_floor send FD FILE   writes FILE's bytes to FD at once, then
//                                   waits for the connection to end.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr size_t kChunk = 4096;

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

int Echo(int fd) {
  char buffer[kChunk];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return 0;
    if (!WriteAll(fd, buffer, size_t(n))) return 0;
  }
}

int Send(int fd, const char* path) {
  FILE* f = fopen(path, "rb");
  if (!f) {
    perror(path);
    return 1;
  }
  std::string bytes;
  char buffer[kChunk];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
  fclose(f);
  if (!WriteAll(fd, bytes.data(), bytes.size())) return 0;
  while (read(fd, buffer, sizeof buffer) > 0) {
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && strcmp(argv[1], "echo") == 0) return Echo(atoi(argv[2]));
  if (argc >= 4 && strcmp(argv[1], "send") == 0) return Send(atoi(argv[2]), argv[3]);
  fprintf(stderr, "usage: %s echo FD | send FD FILE\n", argv[0]);
  return 2;
}
