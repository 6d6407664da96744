// The machine's serial ports: the UARTs MachineConfig names, the lines
// plugged into them, and the host's way in.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "pc/serial/modem_options.h"
#include "pc/serial/serial_line.h"
#include "pc/serial/uart.h"

namespace pc {

constexpr int kComPortCount = 8;

struct ComPortAddress {
  uint16_t base;
  int irq;
};
// COM1-COM4 where every PC has them. COM5-COM8 at the addresses PS/2-class
// machines gave them (4220h, 4228h, 5220h, 5228h), on IRQ 3, which is where
// the door's serial library looks for them.
constexpr std::array<ComPortAddress, kComPortCount> kComPortAddresses = {{
    {0x3F8, 4},
    {0x2F8, 3},
    {0x3E8, 4},
    {0x2E8, 3},
    {0x4220, 3},
    {0x4228, 3},
    {0x5220, 3},
    {0x5228, 3},
}};

// Attaches a UART of MachineConfig.uartType at each COMn that
// MachineConfig.uartPresent names, paced unless MachineConfig.uartPacing is
// false, and enters their base addresses in the BIOS data area. With
// MachineConfig.fossil it also installs the resident FOSSIL on interrupt
// 14h, which then drives the ports: lines plug into its ports instead of
// the UARTs. Call after ResetMachine and the BIOS.
void InstallSerial();

// The UART of COMn (0 = COM1), or nullptr when there is none.
Uart* ComUart(int comIndex);

// Plugs a line into COMn (the UART, or the FOSSIL's port); the machine
// owns it from now on and a line plugged in before is thrown away. nullptr
// unplugs. Returns the line, or nullptr when COMn has no port.
SerialLine* BindSerialLine(int comIndex, std::unique_ptr<SerialLine> line);
SerialLine* BoundLine(int comIndex);

class Modem;
class NetworkLine;
// Plugs a modem into COMn with the network line on its far side; a call
// already up on the line finds the modem online with DCD high. Returns the
// modem (owned by the machine), or nullptr when COMn has no port.
Modem* BindNetworkLine(int comIndex, std::unique_ptr<NetworkLine> network,
                       ModemOptions options = {});

// Programs speed, format and modem control as the BBS left them (on the
// UART, and on the FOSSIL's port when there is one).
void PresetComPort(int comIndex, const UartPreset& preset);

}  // namespace pc
