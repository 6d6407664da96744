#include "tests/doorkit_bbs/bbs_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "doorkit/session.h"
#include "pc/dos/dos.h"
#include "pc/runtime/file_mode.h"
#include "pc/runtime/io_result.h"
#include "pc/runtime/record_file.h"
#include "tests/support/door/door_fixture.h"
#include "tests/support/process_runner.h"

namespace {
const std::string kPcefile = std::string(GLYPH_BUILD_DIR) + "/tools/pcefile/pcefile";
}

std::string BbsFolder::DosName() const {
  std::string name = "C:" + path.string();
  for (char& c : name) {
    if (c == '/') c = '\\';
  }
  return name;
}

std::string BbsFolder::Read(const std::string& name) const {
  return testsupport::ReadFile(File(name));
}

void BbsFolder::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream(File(name), std::ios::binary) << bytes;
}

int RunPcefile(const std::vector<std::string>& args) {
  return testsupport::RunProgram({.program = kPcefile, .args = args});
}

void BootWithCommandLine(int64_t startLocalSeconds, const std::vector<std::string>& args,
                         const std::vector<std::string>& environment,
                         const std::string& workingDirectory) {
  BootDoorMachine(startLocalSeconds,
                  {.video = pc::VideoAdapter::kVga, .workingDirectory = workingDirectory});
  std::vector<std::string> program{"C:\\DOOR.EXE"};
  program.insert(program.end(), args.begin(), args.end());
  pc::LoadProgram(program, environment);
  DoorSession.carrierCheck = true;
  DoorSession.timeLimitActive = true;
}

uint16_t WordAt(const std::string& bytes, size_t offset) {
  return uint16_t(uint8_t(bytes[offset]) | uint8_t(bytes[offset + 1]) << 8);
}

FileHolder::FileHolder(const std::filesystem::path& file, uint8_t openMode) {
  int opened[2], release[2];
  if (pipe(opened) != 0 || pipe(release) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(opened[0]);
    close(release[1]);
    BootDoorMachine(LocalSeconds(12, 0, 0));
    pc::fileMode = openMode;
    pc::ioChecks = false;
    pc::RecordFile held;
    pc::Assign(held, file.string());
    pc::Reset(held, 1);
    char result = pc::IoResult() == 0 ? 'y' : 'n';
    if (write(opened[1], &result, 1) != 1) _exit(1);
    char ignored;
    // Holds the file until the parent closes its end.
    while (read(release[0], &ignored, 1) > 0) {
    }
    _exit(0);
  }
  close(opened[1]);
  close(release[0]);
  release_ = release[1];
  char result = 'n';
  holding_ = read(opened[0], &result, 1) == 1 && result == 'y';
  close(opened[0]);
}

FileHolder::~FileHolder() {
  if (pid_ <= 0) return;
  close(release_);
  int status = 0;
  waitpid(pid_, &status, 0);
}
