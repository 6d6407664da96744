#include "host/program_edge.h"

namespace host {

namespace {

constexpr std::string_view kHelp = "--help";
constexpr std::string_view kVersion = "--version";
constexpr std::string_view kDropFile = "--dropfile";
constexpr char kValueMark = '=';

}  // namespace

std::string TakeEdgeArguments(const ProgramEdge& edge, int argc, const char* const* argv,
                              EdgeArguments& taken) {
  taken = EdgeArguments{};
  bool ownArguments = !edge.usage.empty();
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i] ? argv[i] : "";
    if (ownArguments && arg == kHelp) {
      taken.help = true;
    } else if (ownArguments && arg == kVersion) {
      taken.version = true;
    } else if (ownArguments && edge.takesDropFile && arg.starts_with(kDropFile) &&
               (arg.size() == kDropFile.size() || arg[kDropFile.size()] == kValueMark)) {
      std::string_view path;
      if (arg.size() > kDropFile.size()) {
        path = arg.substr(kDropFile.size() + 1);
      } else if (i + 1 < argc && argv[i + 1]) {
        path = argv[++i];
      }
      if (path.empty()) return "--dropfile needs a path: --dropfile=PATH";
      if (!taken.dropFile.empty()) return "--dropfile is given twice";
      taken.dropFile = std::string(path);
    } else {
      taken.programArgs.emplace_back(arg);
    }
  }
  return "";
}

}  // namespace host
