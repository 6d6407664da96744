#include "tools/minibbs/options.h"

#include <optional>

#include "pc/util/parse_integer.h"

namespace minibbs {

namespace {

constexpr int kMaxMinutes = 32767;  // the drop file keeps a signed word
constexpr int kMaxLoginSeconds = 3600;

bool ParseNumber(const std::string& text, int low, int high, int& out) {
  std::optional<int64_t> value = pc::ParseInteger(text, low, high);
  if (value) out = int(*value);
  return value.has_value();
}

// "ADDR:PORT", "[v6]:PORT" or ":PORT".
bool ParseListen(const std::string& text, Options& options) {
  size_t colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  std::string host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  int port = 0;
  if (!ParseNumber(text.substr(colon + 1), 0, 65535, port)) return false;
  options.listenHost = host.empty() ? "127.0.0.1" : host;
  options.listenPort = uint16_t(port);
  return true;
}

bool ParseCharset(const std::string& text, Charset& out) {
  if (text == "auto")
    out = Charset::kAuto;
  else if (text == "utf8")
    out = Charset::kUtf8;
  else if (text == "cp437")
    out = Charset::kCp437;
  else
    return false;
  return true;
}

}  // namespace

const char kUsage[] =
    "usage: minibbs [--listen ADDR:PORT] [--nodes N] [--dir DIR] [--door PATH]\n"
    "               [--minutes M] [--fossil] [--paced] [--guests]\n"
    "               [--login-seconds S] [--charset auto|utf8|cp437]\n"
    "               [--watch-dir DIR | --no-watch]\n"
    "Plays the BBS for telnet callers: each gets a free node, its drop file and\n"
    "configuration in DIR, and the door on COM1; back at the BBS after the door.\n"
    "  --listen ADDR:PORT  where callers connect (127.0.0.1:2323; port 0: any)\n"
    "  --nodes N           nodes 1 to N, 1 to 9 (4)\n"
    "  --dir DIR           the BBS directory; the wall is kept there too (.)\n"
    "  --door PATH         the door (glyphrack beside minibbs, else on PATH)\n"
    "  --minutes M         time limit of a call (30)\n"
    "  --fossil            the door drives the line through a resident FOSSIL\n"
    "  --paced             the serial line keeps its speed (38400 bps)\n"
    "  --guests            no name is asked; callers are Guest 1, Guest 2...\n"
    "  --login-seconds S   time from connecting to give a name (60), with --guests\n"
    "                      to send anything (10); a caller who has not is dropped\n"
    "  --charset C         the callers' terminals speak utf8 or cp437 (code page\n"
    "                      437); auto asks each terminal before the name (auto)\n"
    "  --watch-dir DIR     each node's door serves its screen and keyboard on\n"
    "                      DIR/nodeN.sock for the sysop: nodewatch DIR (watch\n"
    "                      in the BBS directory; made 0700, refused if open)\n"
    "  --no-watch          no door serves its screen\n";

int LoginSeconds(const Options& options) {
  if (options.loginSeconds) return *options.loginSeconds;
  return options.askNames ? kNameSeconds : kGuestSeconds;
}

std::string ParseOptions(const std::vector<std::string>& args, Options& options) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string text;
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--fossil") {
      options.fossil = true;
    } else if (arg == "--paced") {
      options.paced = true;
    } else if (arg == "--guests") {
      options.askNames = false;
    } else if (arg == "--listen") {
      if (!value(text) || !ParseListen(text, options)) return "--listen wants ADDR:PORT";
    } else if (arg == "--nodes") {
      if (!value(text) || !ParseNumber(text, 1, kMaxNodes, options.nodes))
        return "--nodes wants a number from 1 to 9";
    } else if (arg == "--minutes") {
      if (!value(text) || !ParseNumber(text, 0, kMaxMinutes, options.minutes))
        return "--minutes wants a number from 0 to 32767";
    } else if (arg == "--login-seconds") {
      int seconds = 0;
      if (!value(text) || !ParseNumber(text, 1, kMaxLoginSeconds, seconds))
        return "--login-seconds wants a number from 1 to 3600";
      options.loginSeconds = seconds;
    } else if (arg == "--charset") {
      if (!value(text) || !ParseCharset(text, options.charset))
        return "--charset wants auto, utf8 or cp437";
    } else if (arg == "--dir") {
      if (!value(options.directory)) return "--dir wants a directory";
    } else if (arg == "--watch-dir") {
      if (!value(options.watchFolder) || options.watchFolder.empty())
        return "--watch-dir wants a folder";
      options.watch = true;
    } else if (arg == "--no-watch") {
      options.watch = false;
      options.watchFolder.clear();
    } else if (arg == "--door") {
      if (!value(options.door)) return "--door wants the door's path";
    } else {
      return "unknown argument '" + arg + "'";
    }
  }
  return "";
}

}  // namespace minibbs
