#include "tools/minibbs/door_run.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace minibbs {

namespace {

// The caller's connection is this descriptor in the door.
constexpr int kDoorCallerFd = 3;
constexpr int kExecFailed = 127;
constexpr char kUtf8LineOption[] = ",utf8";

// Settings minibbs decides for every door.
constexpr const char* kOwnSettings[] = {
    "VPC_COM1=", "VPC_SCREEN=", "VPC_FOSSIL=", "VPC_UART_PACING=", "VPC_WATCH="};

bool IsOwnSetting(const char* entry) {
  for (const char* own : kOwnSettings) {
    if (std::strncmp(entry, own, std::strlen(own)) == 0) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> PassedSettings(char** environment) {
  std::vector<std::string> passed;
  for (char** e = environment; e && *e; ++e) {
    if (std::strncmp(*e, "VPC_", 4) == 0 && !IsOwnSetting(*e)) passed.emplace_back(*e);
  }
  return passed;
}

int RunDoor(const DoorLaunch& launch, std::string& error) {
  // Everything the child needs is built before the fork: after it, only
  // async-signal-safe calls until exec.
  std::vector<std::string> env = launch.settings;
  env.push_back("PCEXPRESS=" + launch.directory);
  env.push_back("VPC_COM1=fd:" + std::to_string(kDoorCallerFd) +
                (launch.utf8 ? kUtf8LineOption : ""));
  env.push_back("VPC_SCREEN=none");
  env.push_back(std::string("VPC_FOSSIL=") + (launch.fossil ? "on" : "off"));
  env.push_back(std::string("VPC_UART_PACING=") + (launch.paced ? "on" : "off"));
  if (!launch.watchSocket.empty()) env.push_back("VPC_WATCH=" + launch.watchSocket);
  std::vector<char*> envp;
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string nodeSwitch = "-N" + std::to_string(launch.node);
  std::string door = launch.door;
  char* argv[] = {door.data(), nodeSwitch.data(), nullptr};

  pid_t child = fork();
  if (child < 0) {
    error = std::string("cannot start the door: ") + std::strerror(errno);
    return -1;
  }
  if (child == 0) {
    // A door outlives no BBS: when minibbs ends, its doors end too, through
    // their exit handlers (the drop file still goes back).
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    int devNull = open("/dev/null", O_RDWR);
    if (devNull < 0 || dup2(devNull, STDIN_FILENO) < 0 || dup2(devNull, STDOUT_FILENO) < 0 ||
        chdir(launch.directory.c_str()) != 0)
      _exit(kExecFailed);
    // dup2 onto itself keeps close-on-exec: then it is cleared by hand.
    if (launch.callerFd == kDoorCallerFd) {
      if (fcntl(kDoorCallerFd, F_SETFD, 0) < 0) _exit(kExecFailed);
    } else if (dup2(launch.callerFd, kDoorCallerFd) < 0) {
      _exit(kExecFailed);
    }
    execve(door.c_str(), argv, envp.data());
    _exit(kExecFailed);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      error = std::string("lost the door: ") + std::strerror(errno);
      return -1;
    }
  }
  if (WIFSIGNALED(status)) {
    error = std::string("the door was ended by signal ") + std::to_string(WTERMSIG(status));
    return -1;
  }
  if (WEXITSTATUS(status) == kExecFailed) {
    error = "the door could not be run: " + launch.door;
    return -1;
  }
  return WEXITSTATUS(status);
}

}  // namespace minibbs
