#include "host/line_setup.h"

#include <fcntl.h>

#include "host/line_fd_serial.h"
#include "host/line_socket.h"
#include "host/line_tcp.h"
#include "pc/serial/serial.h"

namespace host {

namespace {

constexpr std::string_view kFossilSetting = "VPC_FOSSIL";
constexpr std::string_view kUartSetting = "VPC_UART";
constexpr std::string_view kPacingSetting = "VPC_UART_PACING";

struct UartTypeName {
  std::string_view name;
  pc::UartType type;
};
constexpr UartTypeName kUartTypes[] = {
    {"8250b", pc::UartType::k8250B},
    {"16450", pc::UartType::k16450},
    {"16550", pc::UartType::k16550},
    {"16550a", pc::UartType::k16550A},
};

// The value of NAME in "NAME=value", if the entry is that setting.
std::optional<std::string_view> ValueOf(std::string_view entry, std::string_view name) {
  if (entry.size() <= name.size() || entry.substr(0, name.size()) != name ||
      entry[name.size()] != '=')
    return std::nullopt;
  return entry.substr(name.size() + 1);
}

std::string ParseOnOff(std::string_view name, std::string_view value, std::optional<bool>& out) {
  if (value == "on") {
    out = true;
  } else if (value == "off") {
    out = false;
  } else {
    return std::string(name) + ": '" + std::string(value) + "' is neither on nor off";
  }
  return "";
}

CallerCharset Charset(const LineSpec& wanted) {
  return wanted.utf8 ? CallerCharset::kUtf8 : CallerCharset::kCp437;
}

std::unique_ptr<SocketLine> OpenNetwork(const LineSpec& wanted, const std::string& name,
                                        const std::function<void(const std::string&)>& notice,
                                        std::string& error) {
  int fd = -1;
  switch (wanted.kind) {
    case LineSpec::Kind::kListen:
      fd = ListenForOneCaller(
          wanted.host, wanted.port,
          [&](uint16_t port) {
            if (notice)
              notice(name + ": waiting for a caller on " + wanted.host + ":" +
                     std::to_string(port));
          },
          error);
      break;
    case LineSpec::Kind::kTcp:
      fd = ConnectTcp(wanted.host, wanted.port, error);
      break;
    case LineSpec::Kind::kFd:
      if (fcntl(wanted.fd, F_GETFD) == -1)
        error = "descriptor " + std::to_string(wanted.fd) + " is not open";
      else
        fd = wanted.fd;
      break;
    default:
      break;
  }
  if (fd < 0) return nullptr;
  return std::make_unique<SocketLine>(fd, wanted.telnet, Charset(wanted));
}

}  // namespace

std::string ComSettingName(int index) { return "VPC_COM" + std::to_string(index + 1); }

const std::vector<std::string>& SerialSettingNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (int i = 0; i < pc::kComPortCount; ++i) n.push_back(ComSettingName(i));
    n.emplace_back(kFossilSetting);
    n.emplace_back(kUartSetting);
    n.emplace_back(kPacingSetting);
    return n;
  }();
  return names;
}

std::string ParseSerialLineSettings(const std::vector<std::string>& environment,
                                    SerialLineSettings& settings) {
  settings = SerialLineSettings{};
  for (const std::string& entry : environment) {
    for (int i = 0; i < pc::kComPortCount; ++i) {
      std::optional<std::string_view> value = ValueOf(entry, ComSettingName(i));
      if (!value) continue;
      std::string error = ParseLineSpec(*value, settings.com[size_t(i)]);
      if (!error.empty()) return ComSettingName(i) + ": " + error;
    }
    std::string error;
    if (auto v = ValueOf(entry, kFossilSetting))
      error = ParseOnOff(kFossilSetting, *v, settings.fossil);
    if (auto v = ValueOf(entry, kPacingSetting))
      error = ParseOnOff(kPacingSetting, *v, settings.pacing);
    if (auto v = ValueOf(entry, kUartSetting)) {
      for (const UartTypeName& t : kUartTypes)
        if (*v == t.name) settings.uartType = t.type;
      if (!settings.uartType)
        error = std::string(kUartSetting) + ": unknown UART '" + std::string(*v) +
                "' (8250b, 16450, 16550 or 16550a)";
    }
    if (!error.empty()) return error;
  }
  int stdioLines = 0;
  for (const LineSpec& s : settings.com) stdioLines += s.kind == LineSpec::Kind::kStdio;
  if (stdioLines > 1) return "VPC_COMn: only one line can be stdio";
  return "";
}

void ApplySerialLineSettings(const SerialLineSettings& settings, pc::MachineConfig& config) {
  if (settings.fossil) config.fossil = *settings.fossil;
  if (settings.uartType) config.uartType = *settings.uartType;
  if (settings.pacing) config.uartPacing = *settings.pacing;
  for (int i = 0; i < pc::kComPortCount; ++i) {
    const LineSpec& s = settings.com[size_t(i)];
    if (s.kind == LineSpec::Kind::kAbsent) config.uartPresent[size_t(i)] = false;
    // A line set up for a COM port brings its UART with it.
    else if (s.kind != LineSpec::Kind::kNone)
      config.uartPresent[size_t(i)] = true;
  }
}

std::string OpenSerialLines(const SerialLineSettings& settings,
                            const std::function<void(const std::string&)>& notice) {
  for (int i = 0; i < pc::kComPortCount; ++i) {
    const LineSpec& wanted = settings.com[size_t(i)];
    std::string name = ComSettingName(i);
    std::string error;
    if (IsNetworkLine(wanted)) {
      std::unique_ptr<SocketLine> line = OpenNetwork(wanted, name, notice, error);
      if (!line) return name + ": " + error;
      if (!pc::BindNetworkLine(i, std::move(line), pc::ModemOptions{.escape = wanted.escape}))
        return name + ": the machine has no COM port";
    } else if (wanted.kind == LineSpec::Kind::kTty || wanted.kind == LineSpec::Kind::kStdio) {
      std::unique_ptr<FdSerialLine> line;
      if (wanted.kind == LineSpec::Kind::kStdio)
        line = FdSerialLine::Stdio(Charset(wanted));
      else if (wanted.path.empty())
        line = FdSerialLine::OnTty(wanted.fd, error, Charset(wanted));
      else
        line = FdSerialLine::OpenTty(wanted.path, error, Charset(wanted));
      if (!line) return name + ": " + error;
      if (!pc::BindSerialLine(i, std::move(line))) return name + ": the machine has no COM port";
    }
  }
  return "";
}

}  // namespace host
