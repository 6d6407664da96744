#include "host/dos_environment.h"

#include <string_view>

namespace host {

namespace {

bool NamedCaseBlind(const std::string& entry, std::string_view name) {
  size_t equals = entry.find('=');
  if (equals == std::string::npos || equals != name.size()) return false;
  for (size_t i = 0; i < equals; ++i) {
    char c = entry[i];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c != name[i]) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> DosEnvironment(const std::vector<std::string>& hostEnvironment,
                                        const HostSettings& settings) {
  std::vector<std::string> dos;
  dos.push_back("COMSPEC=" + settings.dosComspec);
  if (!settings.dosPath.empty()) dos.push_back("PATH=" + settings.dosPath);
  for (const std::string& entry : hostEnvironment) {
    if (NamedCaseBlind(entry, "PATH") || NamedCaseBlind(entry, "COMSPEC")) continue;
    dos.push_back(entry);
  }
  return dos;
}

}  // namespace host
