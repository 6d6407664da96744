#include "pc/serial/serial.h"

#include "pc/core/machine.h"
#include "pc/serial/fossil.h"
#include "pc/serial/modem.h"
#include "pc/serial/uart_registers.h"

namespace pc {

namespace {

constexpr int kIrqCount = 16;

struct SerialState : MachinePart {
  std::array<std::unique_ptr<SharedIrq>, kIrqCount> irqs;
  std::array<std::unique_ptr<Uart>, kComPortCount> uarts;
  // Declared after the UARTs so that the lines go first.
  std::array<std::unique_ptr<SerialLine>, kComPortCount> lines;
};

SerialState* State() { return FindMachinePart<SerialState>(); }

bool ValidIndex(int comIndex) { return comIndex >= 0 && comIndex < kComPortCount; }

// The BIOS keeps the base addresses of COM1-COM4 at 0040:0000.
constexpr uint16_t kBdaComBases = 0x0000;
constexpr int kBiosComPorts = 4;

// With the FOSSIL resident, the FOSSIL drives the port and the line plugs
// into it; otherwise into the UART.
SerialPortEnd* PortEnd(int comIndex) {
  if (FossilPort* f = FossilPortAt(comIndex)) return f;
  return ComUart(comIndex);
}

}  // namespace

void InstallSerial() {
  if (SerialState* old = State()) {
    for (auto& u : old->uarts)
      if (u) DetachIo(u->base(), kUartRegisterCount);
  }
  const MachineConfig& config = TheMachine().config;
  auto state = std::make_unique<SerialState>();
  for (int i = 0; i < kComPortCount; ++i) {
    if (!config.uartPresent[i]) continue;
    const ComPortAddress& at = kComPortAddresses[i];
    auto& irq = state->irqs[at.irq];
    if (!irq) irq = std::make_unique<SharedIrq>(at.irq);
    UartSetup setup;
    setup.base = at.base;
    setup.type = config.uartType;
    setup.paced = config.uartPacing;
    setup.irq = irq.get();
    setup.irqSource = i;
    state->uarts[i] = std::make_unique<Uart>(setup);
    AttachIo(at.base, kUartRegisterCount, state->uarts[i].get());
    if (i < kBiosComPorts) PokeWord(kBiosDataSegment, uint16_t(kBdaComBases + 2 * i), at.base);
  }
  InstallMachinePart(std::move(state));
  if (config.fossil) InstallFossil();
}

Uart* ComUart(int comIndex) {
  SerialState* s = State();
  if (!s || !ValidIndex(comIndex)) return nullptr;
  return s->uarts[comIndex].get();
}

SerialLine* BindSerialLine(int comIndex, std::unique_ptr<SerialLine> line) {
  if (!PortEnd(comIndex)) return nullptr;
  SerialState& s = *State();
  if (FossilPort* f = FossilPortAt(comIndex))
    f->AttachLine(line.get());
  else
    ComUart(comIndex)->AttachLine(line.get());
  s.lines[comIndex] = std::move(line);
  return s.lines[comIndex].get();
}

SerialLine* BoundLine(int comIndex) {
  SerialState* s = State();
  if (!s || !ValidIndex(comIndex)) return nullptr;
  return s->lines[comIndex].get();
}

Modem* BindNetworkLine(int comIndex, std::unique_ptr<NetworkLine> network, ModemOptions options) {
  if (!PortEnd(comIndex)) return nullptr;
  return static_cast<Modem*>(
      BindSerialLine(comIndex, std::make_unique<Modem>(std::move(network), options)));
}

void PresetComPort(int comIndex, const UartPreset& preset) {
  if (FossilPort* f = FossilPortAt(comIndex)) {
    f->SetLine(BitsPerSecondForDivisor(preset.divisor), preset.lineControl);
    f->SetDtr(preset.modemControl & kMcrDtr);
  }
  Uart* uart = ComUart(comIndex);
  if (!uart) return;
  uart->Write(kUartLineControl, kLcrDlab);
  uart->Write(kUartData, uint8_t(preset.divisor & 0xFF));
  uart->Write(kUartInterruptEnable, uint8_t(preset.divisor >> 8));
  uart->Write(kUartLineControl, preset.lineControl);
  uart->Write(kUartModemControl, preset.modemControl);
}

}  // namespace pc
