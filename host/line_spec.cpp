#include "host/line_spec.h"

#include <optional>

#include "pc/util/parse_integer.h"

namespace host {

namespace {

constexpr std::string_view kRawOption = "raw";
constexpr std::string_view kTelnetOption = "telnet";
constexpr std::string_view kEscapeOption = "escape";
constexpr std::string_view kUtf8Option = "utf8";
constexpr std::string_view kOptionNames = "raw, telnet, escape or utf8";
constexpr std::string_view kTtyPrefix = "tty:";
constexpr std::string_view kTtyUtf8Suffix = ",utf8";
constexpr std::string_view kKinds =
    "none, absent, listen:ADDR:PORT, tcp:HOST:PORT, fd:N, tty:PATH or stdio";

bool ParseNumber(std::string_view text, long max, long& out) {
  std::optional<int64_t> value = pc::ParseInteger(text, 0, max);
  if (value) out = long(*value);
  return value.has_value();
}

// "HOST:PORT", where HOST may be "[v6 address]". A listening line may ask
// for port 0: any free port, announced when it listens.
std::string ParseHostPort(std::string_view text, bool anyPort, LineSpec& wanted) {
  size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return "expected ADDRESS:PORT";
  std::string_view host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  if (host.empty()) return "the address is empty";
  long port = 0;
  if (!ParseNumber(text.substr(colon + 1), 65535, port) || (port == 0 && !anyPort))
    return "'" + std::string(text.substr(colon + 1)) + "' is not a port number (1 to 65535)";
  wanted.host = std::string(host);
  wanted.port = uint16_t(port);
  return "";
}

}  // namespace

std::string ParseLineSpec(std::string_view value, LineSpec& wanted) {
  wanted = LineSpec{};
  std::string_view body = value;
  std::string_view options;
  // Options follow the first comma, except in a tty path that may hold
  // commas of its own: there only a last ",utf8" is one.
  if (value.starts_with(kTtyPrefix)) {
    if (value.ends_with(kTtyUtf8Suffix) &&
        value.size() > kTtyPrefix.size() + kTtyUtf8Suffix.size()) {
      body = value.substr(0, value.size() - kTtyUtf8Suffix.size());
      options = kUtf8Option;
    }
  } else {
    size_t comma = value.find(',');
    if (comma != std::string_view::npos) {
      body = value.substr(0, comma);
      options = value.substr(comma + 1);
    }
  }
  size_t colon = body.find(':');
  std::string_view kind = body.substr(0, colon);
  std::string_view rest = colon == std::string_view::npos ? "" : body.substr(colon + 1);
  bool hasRest = colon != std::string_view::npos;

  std::string error;
  if (kind == "none" && !hasRest) {
    wanted.kind = LineSpec::Kind::kNone;
  } else if (kind == "absent" && !hasRest) {
    wanted.kind = LineSpec::Kind::kAbsent;
  } else if (kind == "stdio" && !hasRest) {
    wanted.kind = LineSpec::Kind::kStdio;
  } else if (kind == "listen" && hasRest) {
    wanted.kind = LineSpec::Kind::kListen;
    error = ParseHostPort(rest, true, wanted);
  } else if (kind == "tcp" && hasRest) {
    wanted.kind = LineSpec::Kind::kTcp;
    error = ParseHostPort(rest, false, wanted);
  } else if (kind == "fd" && hasRest) {
    wanted.kind = LineSpec::Kind::kFd;
    long fd = 0;
    if (!ParseNumber(rest, 1 << 20, fd))
      error = "'" + std::string(rest) + "' is not a descriptor number";
    wanted.fd = int(fd);
  } else if (kind == "tty" && hasRest && !rest.empty()) {
    wanted.kind = LineSpec::Kind::kTty;
    wanted.path = std::string(rest);
  } else {
    return "unknown line '" + std::string(value) + "' (" + std::string(kKinds) + ")";
  }
  if (!error.empty()) return error;
  if (body.size() == value.size()) return "";
  if (wanted.kind == LineSpec::Kind::kNone || wanted.kind == LineSpec::Kind::kAbsent)
    return "'" + std::string(kind) + "' takes no options";
  while (true) {
    size_t comma = options.find(',');
    std::string_view option = options.substr(0, comma);
    bool networkOption = option == kRawOption || option == kTelnetOption || option == kEscapeOption;
    if (networkOption && !IsNetworkLine(wanted))
      return "'" + std::string(option) + "' is for network lines only";
    if (option == kRawOption)
      wanted.telnet = false;
    else if (option == kTelnetOption)
      wanted.telnet = true;
    else if (option == kEscapeOption)
      wanted.escape = true;
    else if (option == kUtf8Option)
      wanted.utf8 = true;
    else
      return "unknown option '" + std::string(option) + "' (" + std::string(kOptionNames) + ")";
    if (comma == std::string_view::npos) return "";
    options = options.substr(comma + 1);
  }
}

}  // namespace host
