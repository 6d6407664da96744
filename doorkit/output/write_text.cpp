// WriteText and WriteLine: the one way a text reaches both screens; and
// WriteLiteral, the same way for a text that must not be expanded.
#include <string>

#include "console/ansi_emulator.h"
#include "doorkit/input/carrier.h"
#include "doorkit/output/colour_codes.h"
#include "doorkit/output/macros.h"
#include "doorkit/output/output.h"
#include "doorkit/session.h"

namespace {

constexpr char kBell = '\a';

// Steps shared by both writes: carrier check and the three expansions, in
// this fixed order: pipe codes, macros, "@X" codes.
void CheckAndExpand(PString& text) {
  EndIfCarrierLost();
  if (DoorSession.expandPipeCodes && text.view().find('|') != std::string_view::npos) {
    ExpandPipeCodes(text);
  }
  if (DoorSession.expandMacros && text.view().find('@') != std::string_view::npos) {
    ExpandMacros(text);
  }
  if (DoorSession.expandColourCodes && text.view().find('@') != std::string_view::npos) {
    ExpandColourCodes(text);
  }
}

void WriteBothSides(PString& text) {
  WriteLocal(text);
  if (DoorSession.localMode) return;
  for (char c : text.view()) SendByte(static_cast<uint8_t>(c));
}

}  // namespace

void WriteText(PString text) {
  CheckAndExpand(text);
  WriteBothSides(text);
}

void WriteLine(PString text) {
  CheckAndExpand(text);
  text = PString(std::string(text.view()) + "\r\n");
  WriteBothSides(text);
}

void WriteLiteral(PString text) {
  EndIfCarrierLost();
  WriteBothSides(text);
}

void WriteLocal(PString& text) {
  if (DoorSession.quietLocal && text.view().find(kBell) != std::string_view::npos) {
    std::string quiet(text.view());
    std::erase(quiet, kBell);
    text = PString(quiet);
  }
  switch (DoorSession.localOutputMode) {
    case kLocalOutputEmulator:
      WriteAnsiLocal(text);
      break;
    case kLocalOutputDosConsole:
      for (char c : text.view()) WriteDosConsole(static_cast<uint8_t>(c));
      break;
    default:
      break;
  }
}
