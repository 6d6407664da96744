// A machine on the real clock with COM1 open through the UART driver and a
// host line behind it, as a program on the machine would have it: the
// machine idles in the host's poller, so sockets and ptys are served while
// it waits.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "comm/port.h"
#include "comm/uart_driver.h"
#include "host/drive_host_folder.h"
#include "host/line_setup.h"
#include "host/poller.h"
#include "pc/boot.h"
#include "pc/core/clock.h"
#include "pc/core/idle.h"
#include "pc/serial/modem.h"
#include "pc/serial/serial.h"

namespace serialpeers {

constexpr int64_t kNsPerMs = 1'000'000;

struct LineMachine {
  host::Poller poller;
  ComPort* port = nullptr;

  // Boots the machine; the lines are opened by the caller (OpenLines).
  void Boot(bool paced, pc::UartType type = pc::UartType::k16550A) {
    host::ClearPoller();
    pc::MachineConfig config;
    host::PutHostRootOnDriveC(config);
    config.uartType = type;
    config.uartPacing = paced;
    pc::BootMachine(config);
    pc::InstallSerial();
    InitPortLayer();
    InitUartDriver();
    pc::SetHostBridge(&poller);
  }
  // Opens the lines the settings name, then COM1 through the UART driver.
  std::string OpenLines(const std::vector<std::string>& environment,
                        const std::function<void(const std::string&)>& notice = {}) {
    host::SerialLineSettings settings;
    std::string error = host::ParseSerialLineSettings(environment, settings);
    if (error.empty()) error = host::OpenSerialLines(settings, notice);
    if (!error.empty()) return error;
    PortDriver.OpenPort(port, 0, kRingBytes, kRingBytes);
    if (CommStatus != kCommOk || port == nullptr)
      return "COM1 did not open: " + std::to_string(CommStatus);
    // As the door's link does: the FIFO on, interrupting at 8 bytes.
    SetFifo(port->baseAddress, true, kFifoTriggerBytes);
    return "";
  }
  void Shutdown() {
    CloseAllPorts();
    port = nullptr;
    pc::SetHostBridge(nullptr);
    pc::ResetMachine();
    host::ClearPoller();
  }
  pc::Modem* modem() const { return static_cast<pc::Modem*>(pc::BoundLine(0)); }

  // Everything in the receive ring.
  std::string Receive() {
    std::string got;
    while (PortDriver.ReceiveReady(*port)) {
      uint8_t byte = 0;
      PortDriver.ReceiveChar(*port, byte);
      got.push_back(char(byte));
    }
    return got;
  }
  // Queues bytes for sending, giving the time slice away while the ring is full.
  void Transmit(const std::string& bytes) {
    for (char c : bytes) {
      while (!PortDriver.TransmitReady(*port)) pc::MachineIdle(kNsPerMs);
      PortDriver.TransmitChar(*port, uint8_t(c));
    }
  }
  // The machine runs (idling as a waiting program does) until `done` or
  // the host-time limit; `step` is the program's work between idles.
  bool RunUntil(const std::function<bool()>& done, int64_t limitMs,
                const std::function<void()>& step = {}) {
    int64_t until = host::HostNowNs() + limitMs * kNsPerMs;
    while (!done()) {
      if (host::HostNowNs() >= until) return false;
      pc::MachineIdle(kNsPerMs);
      if (step) step();
    }
    return true;
  }

  static constexpr uint16_t kRingBytes = 4096;
  static constexpr uint8_t kFifoTriggerBytes = 8;
};

}  // namespace serialpeers
