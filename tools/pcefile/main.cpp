// pcefile: writes and reads the BBS's drop files, node configurations,
// conference lists and call counters by named fields, for sysops and tests.
//
//   pcefile KIND FILE [--record N] [set FIELD=VALUE ...] [show [FIELD ...]]
//   pcefile KIND --fields
//
// KIND is drop, config, confer or bbsdat. "set" creates the file when it is
// missing (every byte it does not set is zero) and changes only the named
// fields of an existing one. With no action, or "show" alone, every field is
// printed as FIELD=VALUE; string values use \e, \r, \n, \a, \\ and \xHH.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/pcefile/record_text.h"

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitIo = 1;

int Usage() {
  std::cerr << "usage: pcefile drop|config|confer|bbsdat FILE [--record N] [set FIELD=VALUE ...]"
               " [show [FIELD ...]]\n"
               "       pcefile drop|config|confer|bbsdat --fields\n";
  return kExitUsage;
}

const BbsRecordKind* FindKind(const std::string& name) {
  for (const BbsRecordKind& k : kBbsRecordKinds) {
    if (k.name == name) return &k;
  }
  return nullptr;
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes, bool& exists) {
  std::ifstream in(path, std::ios::binary);
  exists = bool(in);
  if (!exists) return true;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Write beside the file, then replace it, so a failure leaves the old file.
  std::string temp = path + ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out.flush()) return false;
  }
  return std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 2) return Usage();
  const BbsRecordKind* kind = FindKind(args[0]);
  if (!kind) return Usage();
  if (args[1] == "--fields") {
    for (const BbsField& f : kind->fields) std::cout << f.name << "\n";
    if (kind->recordSize == kConfigRecordSize) std::cout << "comptype.N\n";
    return 0;
  }
  const std::string path = args[1];
  size_t i = 2;
  long recordIndex = 0;
  if (i < args.size() && args[i] == "--record") {
    if (i + 1 >= args.size()) return Usage();
    char* end = nullptr;
    recordIndex = std::strtol(args[i + 1].c_str(), &end, 10);
    if (*end != '\0' || recordIndex < 0 || recordIndex > 65535) return Usage();
    i += 2;
  }

  std::vector<std::pair<BbsField, std::string>> sets;
  std::vector<std::pair<std::string, BbsField>> shows;
  bool show = false;
  while (i < args.size()) {
    if (args[i] == "set") {
      for (++i; i < args.size() && args[i] != "show"; ++i) {
        size_t eq = args[i].find('=');
        if (eq == std::string::npos) return Usage();
        auto field = FindBbsField(*kind, args[i].substr(0, eq));
        if (!field) {
          std::cerr << "pcefile: no field " << args[i].substr(0, eq) << " in a " << kind->name
                    << " record\n";
          return kExitUsage;
        }
        sets.emplace_back(*field, args[i].substr(eq + 1));
      }
    } else if (args[i] == "show") {
      show = true;
      for (++i; i < args.size() && args[i] != "set"; ++i) {
        auto field = FindBbsField(*kind, args[i]);
        if (!field) {
          std::cerr << "pcefile: no field " << args[i] << " in a " << kind->name << " record\n";
          return kExitUsage;
        }
        shows.emplace_back(args[i], *field);
      }
    } else {
      return Usage();
    }
  }
  if (sets.empty()) show = true;

  std::vector<uint8_t> bytes;
  bool exists = false;
  if (!ReadFileBytes(path, bytes, exists)) {
    std::cerr << "pcefile: cannot read " << path << "\n";
    return kExitIo;
  }
  if (!exists && sets.empty()) {
    std::cerr << "pcefile: " << path << " does not exist\n";
    return kExitIo;
  }
  size_t start = size_t(recordIndex) * kind->recordSize;
  if (bytes.size() < start + kind->recordSize) {
    if (sets.empty()) {
      std::cerr << "pcefile: " << path << " is shorter than record " << recordIndex
                << "; missing bytes show as zero\n";
    }
  }
  std::vector<uint8_t> record(kind->recordSize, 0);
  for (size_t k = 0; k < kind->recordSize && start + k < bytes.size(); ++k) {
    record[k] = bytes[start + k];
  }

  for (const auto& [field, value] : sets) {
    if (auto error = SetFieldValue(record, field, value)) {
      std::cerr << "pcefile: " << *error << "\n";
      return kExitUsage;
    }
  }
  if (!sets.empty()) {
    if (bytes.size() < start + kind->recordSize) bytes.resize(start + kind->recordSize, 0);
    std::copy(record.begin(), record.end(), bytes.begin() + long(start));
    if (!WriteFileBytes(path, bytes)) {
      std::cerr << "pcefile: cannot write " << path << "\n";
      return kExitIo;
    }
  }
  if (show) {
    if (shows.empty()) {
      for (const BbsField& f : kind->fields) shows.emplace_back(std::string(f.name), f);
    }
    for (const auto& [name, f] : shows)
      std::cout << name << "=" << FieldValueText(record, f) << "\n";
  }
  return 0;
}
