// Starting the door for one caller and waiting for it to end.
#pragma once
#include <string>
#include <vector>

namespace minibbs {

struct DoorLaunch {
  std::string door;       // the executable
  std::string directory;  // its working directory (the wall lives there)
  int node = 1;
  int callerFd = -1;  // the caller's connection, COM1 of the door's machine
  bool fossil = false;
  bool paced = false;
  bool utf8 = false;  // the caller's terminal speaks UTF-8: the line translates
  // Where the door serves its local screen and keyboard; "" for nowhere.
  std::string watchSocket;
  // NAME=value settings passed on from minibbs's own environment (VPC_...).
  std::vector<std::string> settings;
};

// Runs the door; its error level, or -1 with a reason when it could not
// start or did not end normally.
int RunDoor(const DoorLaunch& launch, std::string& error);

// The VPC_ settings of an environment that the door should see too,
// without those minibbs sets itself.
std::vector<std::string> PassedSettings(char** environment);

}  // namespace minibbs
