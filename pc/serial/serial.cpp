#include "pc/serial/serial.h"

#include "pc/core/machine.h"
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
  }
  InstallMachinePart(std::move(state));
}

Uart* ComUart(int comIndex) {
  SerialState* s = State();
  if (!s || !ValidIndex(comIndex)) return nullptr;
  return s->uarts[comIndex].get();
}

SerialLine* BindSerialLine(int comIndex, std::unique_ptr<SerialLine> line) {
  Uart* uart = ComUart(comIndex);
  if (!uart) return nullptr;
  SerialState& s = *State();
  uart->AttachLine(line.get());
  s.lines[comIndex] = std::move(line);
  return s.lines[comIndex].get();
}

SerialLine* BoundLine(int comIndex) {
  SerialState* s = State();
  if (!s || !ValidIndex(comIndex)) return nullptr;
  return s->lines[comIndex].get();
}

Modem* BindNetworkLine(int comIndex, std::unique_ptr<NetworkLine> network) {
  if (!ComUart(comIndex)) return nullptr;
  return static_cast<Modem*>(BindSerialLine(comIndex, std::make_unique<Modem>(std::move(network))));
}

void PresetComPort(int comIndex, const UartPreset& preset) {
  Uart* uart = ComUart(comIndex);
  if (!uart) return;
  uart->Write(kUartLineControl, kLcrDlab);
  uart->Write(kUartData, uint8_t(preset.divisor & 0xFF));
  uart->Write(kUartInterruptEnable, uint8_t(preset.divisor >> 8));
  uart->Write(kUartLineControl, preset.lineControl);
  uart->Write(kUartModemControl, preset.modemControl);
}

}  // namespace pc
