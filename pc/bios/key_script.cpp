// Parsing the key script into strokes and pauses.
#include "pc/bios/key_script.h"

#include <array>
#include <cctype>
#include <cmath>

#include "pc/core/clock.h"

namespace pc {

namespace {

struct NamedKey {
  std::string_view name;
  PcKey key;
};

constexpr std::array<NamedKey, 26> kKeyNames = {{
    {"enter", PcKey::kEnter}, {"esc", PcKey::kEsc},   {"bksp", PcKey::kBackspace},
    {"tab", PcKey::kTab},     {"left", PcKey::kLeft}, {"right", PcKey::kRight},
    {"up", PcKey::kUp},       {"down", PcKey::kDown}, {"home", PcKey::kHome},
    {"end", PcKey::kEnd},     {"pgup", PcKey::kPgUp}, {"pgdn", PcKey::kPgDn},
    {"ins", PcKey::kIns},     {"del", PcKey::kDel},   {"f1", PcKey::kF1},
    {"f2", PcKey::kF2},       {"f3", PcKey::kF3},     {"f4", PcKey::kF4},
    {"f5", PcKey::kF5},       {"f6", PcKey::kF6},     {"f7", PcKey::kF7},
    {"f8", PcKey::kF8},       {"f9", PcKey::kF9},     {"f10", PcKey::kF10},
    {"f11", PcKey::kF11},     {"f12", PcKey::kF12},
}};

struct Prefix {
  std::string_view text;
  uint8_t modifier;
};
constexpr std::array<Prefix, 3> kPrefixes = {{
    {"shift-", kModShift},
    {"ctrl-", kModCtrl},
    {"alt-", kModAlt},
}};

constexpr std::string_view kWaitPrefix = "wait:";
constexpr std::string_view kBreakName = "break";

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
  }
  return true;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

std::string Error(std::string_view what, std::string_view name, size_t position) {
  return "key script: " + std::string(what) + " {" + std::string(name) + "} at position " +
         std::to_string(position + 1);
}

// Seconds as plain decimal digits with an optional fraction: "2", "0.5", ".25".
bool ParseSeconds(std::string_view text, int64_t* ns) {
  if (text.empty()) return false;
  double value = 0;
  double scale = 0;  // 0 while in the whole part
  bool digits = false;
  for (char c : text) {
    if (c == '.') {
      if (scale != 0) return false;
      scale = 1;
      continue;
    }
    if (c < '0' || c > '9') return false;
    digits = true;
    if (scale == 0) {
      value = value * 10 + (c - '0');
      if (value > kMaxKeyScriptWaitSeconds) return false;
    } else {
      scale /= 10;
      value += (c - '0') * scale;
    }
  }
  if (!digits || value > kMaxKeyScriptWaitSeconds) return false;
  *ns = int64_t(std::llround(value * double(kNsPerSecond)));
  return true;
}

// The inside of a pair of braces: a named key, a character or a pause.
std::string ParseBraced(std::string_view inside, size_t position,
                        std::vector<KeyScriptStep>& steps) {
  if (StartsWithIgnoringCase(inside, kWaitPrefix)) {
    KeyScriptStep step;
    step.isWait = true;
    if (!ParseSeconds(inside.substr(kWaitPrefix.size()), &step.waitNs)) {
      return Error("bad pause", inside, position);
    }
    steps.push_back(step);
    return {};
  }
  uint8_t modifiers = 0;
  std::string_view rest = inside;
  for (bool found = true; found && rest.size() > 1;) {
    found = false;
    for (const Prefix& p : kPrefixes) {
      if (StartsWithIgnoringCase(rest, p.text) && rest.size() > p.text.size()) {
        modifiers |= p.modifier;
        rest.remove_prefix(p.text.size());
        found = true;
      }
    }
  }
  KeyScriptStep step;
  if (rest.size() == 1) {
    step.stroke = StrokeForChar(uint8_t(rest[0]), modifiers);
    steps.push_back(step);
    return {};
  }
  if (modifiers == kModCtrl && EqualsIgnoringCase(rest, kBreakName)) {
    step.stroke = CtrlBreakStroke();
    steps.push_back(step);
    return {};
  }
  for (const NamedKey& k : kKeyNames) {
    if (EqualsIgnoringCase(rest, k.name)) {
      step.stroke = StrokeForKey(k.key, modifiers);
      steps.push_back(step);
      return {};
    }
  }
  return Error("unknown key name", inside, position);
}

}  // namespace

std::string ParseKeyScript(std::string_view text, std::vector<KeyScriptStep>& steps) {
  steps.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '{') {
      KeyScriptStep step;
      step.stroke = StrokeForChar(uint8_t(c), 0);
      steps.push_back(step);
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '{') {
      KeyScriptStep step;
      step.stroke = StrokeForChar('{', 0);
      steps.push_back(step);
      ++i;
      continue;
    }
    size_t close = text.find('}', i + 1);
    size_t nested = text.find('{', i + 1);
    if (close == std::string_view::npos || (nested != std::string_view::npos && nested < close)) {
      steps.clear();
      return "key script: unclosed brace at position " + std::to_string(i + 1);
    }
    std::string error = ParseBraced(text.substr(i + 1, close - i - 1), i, steps);
    if (!error.empty()) {
      steps.clear();
      return error;
    }
    i = close;
  }
  return {};
}

}  // namespace pc
