#include "shell/env_table.h"

#include <cstring>

#include "base/heap.h"
#include "pc/core/interrupts.h"
#include "pc/core/memory.h"

EnvTable envTable;

namespace {

constexpr uint8_t kDosGetPsp = 0x62;
constexpr uint16_t kPspEnvironmentSegment = 0x2C;
// The longest environment block DOS allows; a block without its closing empty
// string is not read past it.
constexpr uint32_t kMaxEnvironmentBytes = 32768;
constexpr size_t kMaxDosNameLength = 31;

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

uint16_t EnvironmentSegment() {
  pc::Regs r;
  r.set_ah(kDosGetPsp);
  pc::MsDos(r);
  return pc::PeekWord(r.bx, kPspEnvironmentSegment);
}

// Calls visit(text) for each string of the DOS environment block, in order;
// stops early when visit returns false. Strings longer than 255 are cut.
template <class Visit>
void ForEachDosString(Visit visit) {
  uint16_t segment = EnvironmentSegment();
  uint32_t offset = 0;
  while (offset < kMaxEnvironmentBytes) {
    PString text;
    uint32_t start = offset;
    char c;
    while (offset < kMaxEnvironmentBytes &&
           (c = char(pc::PeekByte(segment, uint16_t(offset)))) != 0) {
      text.push_back(c);
      ++offset;
    }
    if (offset == start) return;  // the empty string ends the block
    ++offset;
    if (!visit(text)) return;
  }
}

bool StoreEntry(uint8_t*& slot, const PString& text) {
  if (!AllocChecked(slot, uint16_t(text.size() + 1))) return false;
  slot[0] = uint8_t(text.size());
  std::memcpy(slot + 1, text.data(), text.size());
  return true;
}

void FreeEntry(uint8_t*& slot) {
  if (slot) FreeChecked(slot, uint16_t(slot[0] + 1));
}

}  // namespace

void InitEnvTable() {
  for (uint16_t i = 0; i < envTable.count; ++i) FreeEntry(envTable.entries[i]);
  if (envTable.entries) FreeChecked(envTable.entries, uint16_t(envTable.count * sizeof(uint8_t*)));
  envTable = EnvTable{};
}

PString EnvEntry(uint16_t index) {
  if (index >= envTable.count || !envTable.entries[index]) return PString();
  const uint8_t* e = envTable.entries[index];
  return PString(std::string_view(reinterpret_cast<const char*>(e + 1), e[0]));
}

bool EnvNameMatches(const PString& name, const PString& entry) {
  size_t i = 0;
  for (; i < name.size() && i < entry.size(); ++i) {
    if (UpperAscii(name[i]) != UpperAscii(entry[i])) return false;
  }
  return i == name.size() && entry.size() > name.size() && entry[name.size()] == '=';
}

int FindEnvVar(const PString& name) {
  for (uint16_t i = 0; i < envTable.count; ++i) {
    if (envTable.entries[i] && EnvNameMatches(name, EnvEntry(i))) return i;
  }
  return -1;
}

PString GetEnvVar(const PString& name) {
  if (envTable.exists) {
    int i = FindEnvVar(name);
    if (i < 0) return PString();
    PString entry = EnvEntry(uint16_t(i));
    size_t eq = entry.view().find('=');
    return PString(entry.view().substr(eq + 1));
  }
  PString key;
  for (size_t i = 0; i < name.size() && i < kMaxDosNameLength; ++i)
    key.push_back(UpperAscii(name[i]));
  key.push_back('=');
  PString value;
  ForEachDosString([&](const PString& text) {
    if (text.view().substr(0, key.size()) != key.view()) return true;
    value = PString(text.view().substr(key.size()));
    return false;
  });
  return value;
}

void BuildEnvTable() {
  uint16_t count = 0;
  ForEachDosString([&](const PString&) {
    ++count;
    return true;
  });
  uint8_t** entries = nullptr;
  if (count > 0 && !AllocChecked(entries, uint16_t(count * sizeof(uint8_t*)))) return;
  for (uint16_t i = 0; i < count; ++i) entries[i] = nullptr;
  uint16_t i = 0;
  ForEachDosString([&](const PString& text) {
    StoreEntry(entries[i++], text);  // a failed copy stays an empty entry
    return i < count;
  });
  envTable.entries = entries;
  envTable.count = count;
  envTable.exists = true;
}

void PutEnvVar(const PString& text) {
  if (!envTable.exists) BuildEnvTable();
  if (!envTable.exists) return;
  size_t eq = text.view().find('=');
  if (eq == std::string_view::npos) return;
  PString upper = text;
  for (size_t i = 0; i <= eq; ++i) upper[i] = UpperAscii(upper[i]);
  PString name(upper.view().substr(0, eq));
  bool hasValue = eq + 1 < upper.size();
  int found = FindEnvVar(name);
  if (found >= 0) {
    FreeEntry(envTable.entries[found]);
    if (hasValue) StoreEntry(envTable.entries[found], upper);
    return;
  }
  if (!hasValue) return;
  uint16_t oldBytes = uint16_t(envTable.count * sizeof(uint8_t*));
  uint8_t** larger = nullptr;
  if (!AllocChecked(larger, uint16_t(oldBytes + sizeof(uint8_t*)))) return;
  for (uint16_t i = 0; i < envTable.count; ++i) larger[i] = envTable.entries[i];
  larger[envTable.count] = nullptr;
  if (!StoreEntry(larger[envTable.count], upper)) {
    FreeChecked(larger, uint16_t(oldBytes + sizeof(uint8_t*)));
    return;
  }
  if (envTable.entries) FreeChecked(envTable.entries, oldBytes);
  envTable.entries = larger;
  ++envTable.count;
}
