#include "host/line_setup.h"

#include <fcntl.h>

#include "host/line_fd_serial.h"
#include "host/line_socket.h"
#include "host/line_tcp.h"
#include "pc/serial/serial.h"

namespace host {

namespace {

std::string SettingName(int index) { return "VPC_COM" + std::to_string(index + 1); }

std::unique_ptr<SocketLine> OpenNetwork(const LineSpec& spec, const std::string& name,
                                        const std::function<void(const std::string&)>& notice,
                                        std::string& error) {
  int fd = -1;
  switch (spec.kind) {
    case LineSpec::Kind::kListen:
      fd = ListenForOneCaller(
          spec.host, spec.port,
          [&](uint16_t port) {
            if (notice)
              notice(name + ": waiting for a caller on " + spec.host + ":" + std::to_string(port));
          },
          error);
      break;
    case LineSpec::Kind::kTcp:
      fd = ConnectTcp(spec.host, spec.port, error);
      break;
    case LineSpec::Kind::kFd:
      if (fcntl(spec.fd, F_GETFD) == -1)
        error = "descriptor " + std::to_string(spec.fd) + " is not open";
      else
        fd = spec.fd;
      break;
    default:
      break;
  }
  if (fd < 0) return nullptr;
  return std::make_unique<SocketLine>(fd, spec.telnet);
}

}  // namespace

std::string ParseSerialLineSettings(const std::vector<std::string>& environment,
                                    SerialLineSettings& settings) {
  settings = SerialLineSettings{};
  for (const std::string& entry : environment) {
    for (int i = 0; i < pc::kComPortCount; ++i) {
      std::string prefix = SettingName(i) + "=";
      if (entry.compare(0, prefix.size(), prefix) != 0) continue;
      std::string error =
          ParseLineSpec(std::string_view(entry).substr(prefix.size()), settings.com[size_t(i)]);
      if (!error.empty()) return SettingName(i) + ": " + error;
    }
  }
  int stdioLines = 0;
  for (const LineSpec& s : settings.com) stdioLines += s.kind == LineSpec::Kind::kStdio;
  if (stdioLines > 1) return "VPC_COMn: only one line can be stdio";
  return "";
}

void ApplySerialLineSettings(const SerialLineSettings& settings, pc::MachineConfig& config) {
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
    const LineSpec& spec = settings.com[size_t(i)];
    std::string name = SettingName(i);
    std::string error;
    if (IsNetworkLine(spec)) {
      std::unique_ptr<SocketLine> line = OpenNetwork(spec, name, notice, error);
      if (!line) return name + ": " + error;
      if (!pc::BindNetworkLine(i, std::move(line))) return name + ": the machine has no COM port";
    } else if (spec.kind == LineSpec::Kind::kTty || spec.kind == LineSpec::Kind::kStdio) {
      std::unique_ptr<FdSerialLine> line = spec.kind == LineSpec::Kind::kTty
                                               ? FdSerialLine::OpenTty(spec.path, error)
                                               : FdSerialLine::Stdio();
      if (!line) return name + ": " + error;
      if (!pc::BindSerialLine(i, std::move(line))) return name + ": the machine has no COM port";
    }
  }
  return "";
}

}  // namespace host
