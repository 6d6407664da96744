#include "console/ansi_sequence.h"

PString AnsiForeground(uint8_t attribute) {
  PString result("\x1b[");
  if (attribute & kAttrBlink) {
    result.Append("5;");
    attribute = static_cast<uint8_t>(attribute - kAttrBlink);
  } else {
    result.Append("0;");
  }
  if (attribute & kAttrIntensity) {
    result.Append("1;");
  }
  result.push_back('3');
  result.push_back(AnsiColourDigits[attribute & kAttrForegroundMask]);
  return result;
}

PString AnsiBackground(uint8_t colour) {
  PString result("\x1b[4");
  result.push_back(AnsiColourDigits[colour & kAttrForegroundMask]);
  return result;
}
