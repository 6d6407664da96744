// The current machine's instance of each part of the core. The machine sets
// them when it is built (machine.cpp, the only place that knows the whole
// machine); a part used before any machine exists has a default machine
// built for it. Inline, as every port access and delivery point goes
// through them.
#pragma once

namespace pc {

void BuildDefaultMachineIfNone();

template <class Part>
struct CurrentPart {
  static inline Part* instance = nullptr;
};

template <class Part>
inline Part& Current() {
  if (!CurrentPart<Part>::instance) BuildDefaultMachineIfNone();
  return *CurrentPart<Part>::instance;
}

}  // namespace pc
