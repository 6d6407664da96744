#include "host/drop_file_drive.h"

#include <limits.h>
#include <unistd.h>

#include "host/drive_host_folder.h"
#include "pc/dos/read_only_drive.h"
#include "pc/util/drop_file_text.h"

namespace host {

namespace {

constexpr size_t kDropFileDrive = size_t(kDropFileDriveLetter - 'A');

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return text;
}

std::string WorkingFolder() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? buffer : ".";
}

}  // namespace

std::string PutDropFileDrive(const std::string& hostPath, HostSettings& settings,
                             std::string& dosName) {
  if (!settings.driveFolders[kDropFileDrive].empty()) {
    return std::string("VPC_DRIVE_") + kDropFileDriveLetter + ": drive " + kDropFileDriveLetter +
           ": holds the drop file of --dropfile; give this folder another letter";
  }
  std::string path = hostPath.starts_with('/') ? hostPath : WorkingFolder() + "/" + hostPath;
  size_t slash = path.rfind('/');
  std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  settings.config.drives[kDropFileDrive] = pc::MakeReadOnlyDrive(MakeHostFolderDrive(folder));
  dosName = std::string(1, kDropFileDriveLetter) + ":\\" + Upper(path.substr(slash + 1));
  return "";
}

std::vector<std::string> ProgramEnvironment(const std::vector<std::string>& environment,
                                            const std::string& dosName) {
  std::vector<std::string> program;
  std::string variable = std::string(pc::kDropFileVariable);
  if (!dosName.empty()) program.push_back(variable + "=" + dosName);
  for (const std::string& entry : environment) {
    if (Upper(entry.substr(0, entry.find('='))) == variable) continue;
    program.push_back(entry);
  }
  return program;
}

}  // namespace host
