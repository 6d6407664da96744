#include "tools/minibbs/node_files.h"

#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "doorkit/bbs/bbs_fields.h"
#include "tools/pcefile/record_text.h"

namespace minibbs {

namespace {

using FieldValues = std::vector<std::pair<const char*, std::string>>;

const BbsRecordKind& Kind(std::string_view name) {
  for (const BbsRecordKind& kind : kBbsRecordKinds) {
    if (kind.name == name) return kind;
  }
  return kBbsRecordKinds[0];
}

std::string FillRecord(const BbsRecordKind& kind, const FieldValues& values,
                       std::vector<uint8_t>& record) {
  record.assign(kind.recordSize, 0);
  for (const auto& [name, value] : values) {
    std::optional<BbsField> field = FindBbsField(kind, name);
    if (!field) return std::string("no field ") + name;
    if (auto error = SetFieldValue(record, *field, value)) return *error;
  }
  return "";
}

std::string WriteRecord(const std::string& path, const std::vector<uint8_t>& record) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(record.data()), std::streamsize(record.size()));
  out.close();
  if (!out) return "cannot write " + path;
  return "";
}

// The driver byte the door reads: 3 is the FOSSIL, 0 the UART.
constexpr int kFossilDriver = 3;
constexpr int kUartDriver = 0;
constexpr int kCallerSecurity = 10;
constexpr int kScreenLines = 24;

}  // namespace

std::string DropFilePath(const std::string& directory, int node) {
  return directory + "/PCEDOOR.DA" + std::to_string(node);
}

std::string ConfigPath(const std::string& directory, int node) {
  return directory + "/EXPRESS.CF" + std::to_string(node);
}

std::string WriteNodeFiles(const std::string& directory, const CallFacts& call) {
  FieldValues drop = {
      {"user", EscapeText(call.name)},
      {"location", "Loopback"},
      {"security", std::to_string(kCallerSecurity)},
      {"screenlength", std::to_string(kScreenLines)},
      {"port", "1"},
      {"baud", std::to_string(call.bitsPerSecond)},
      {"lockrate", std::to_string(call.bitsPerSecond)},
      {"node", std::to_string(call.node)},
      {"timeleft", std::to_string(call.minutes)},
      {"ansi", "1"},
      {"local", "0"},
      {"driver", std::to_string(call.fossil ? kFossilDriver : kUartDriver)},
  };
  // The colours the kit would choose itself without a configuration, and
  // the port at the driver's own address and interrupt line.
  FieldValues config = {
      {"board", "minibbs"},
      {"sysop", "Sysop"},
      {"displaydir", EscapeText(directory + "/")},
      {"colour1", "\\e[0;37m"},
      {"colour2", "\\e[0;1;34m"},
      {"colour3", "\\e[0;1;37m"},
      {"colour4", "\\e[0;34m"},
      {"chatsysop", "\\e[0;1;33m"},
      {"chatuser", "\\e[0;1;36m"},
      {"irq", "0"},
      {"base", "0"},
      {"bbslocation", "Loopback"},
  };
  std::vector<uint8_t> record;
  std::string error = FillRecord(Kind("drop"), drop, record);
  if (error.empty()) error = WriteRecord(DropFilePath(directory, call.node), record);
  if (error.empty()) error = FillRecord(Kind("config"), config, record);
  if (error.empty()) error = WriteRecord(ConfigPath(directory, call.node), record);
  return error;
}

std::optional<int> MinutesLeft(const std::string& directory, int node) {
  std::ifstream in(DropFilePath(directory, node), std::ios::binary);
  std::vector<uint8_t> record((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
  std::optional<BbsField> field = FindBbsField(Kind("drop"), "timeleft");
  if (!field || record.size() < size_t(field->offset) + 2) return std::nullopt;
  return int(int16_t(record[field->offset] | record[field->offset + 1] << 8));
}

}  // namespace minibbs
