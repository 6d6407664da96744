// The readers of the BBS's files over fuzzed files: drop file, configuration
// and conference list of any length and content, then every field the kit
// uses read from the records, and the write-back. Checked: the write-back
// puts the records back as the files' first records, and a conference is
// read only when the list holds all of it.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "doorkit/bbs/bbs_fields.h"
#include "doorkit/bbs/bbs_files.h"
#include "doorkit/bbs/bbs_write_back.h"
#include "doorkit/bbs/record_fields.h"
#include "doorkit/session.h"
#include "fuzz/bbs_folder_machine.h"
#include "pc/crt/console.h"

namespace {

constexpr size_t kMaxDropBytes = 2 * kDropRecordSize;
constexpr size_t kMaxConferenceBytes = 4 * kConferenceRecordSize;

using fuzzbbs::Boot;
using fuzzbbs::Folder;

std::string ReadHost(const char* name) {
  std::ifstream in(Folder() / name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteHost(const char* name, const std::string& bytes) {
  std::ofstream(Folder() / name, std::ios::binary | std::ios::trunc) << bytes;
}

// Every field of a record kind, through the kit's accessors.
size_t ReadEveryField(const BbsRecordKind& kind, const uint8_t* record) {
  size_t seen = 0;
  for (const BbsField& f : kind.fields) {
    switch (f.type) {
      case BbsFieldType::kString:
        seen += RecordString(record, kind.recordSize, f.offset).size();
        break;
      case BbsFieldType::kByte:
        seen += RecordByte(record, kind.recordSize, f.offset);
        break;
      case BbsFieldType::kWord:
      case BbsFieldType::kSignedWord:
        seen += RecordWord(record, kind.recordSize, f.offset);
        break;
      case BbsFieldType::kDword:
        seen += uint32_t(RecordDword(record, kind.recordSize, f.offset));
        break;
    }
  }
  return seen;
}

// The file begins with the record, or is shorter than a record and the record
// holds what it had, then zeros.
void CheckWrittenBack(const char* name, const uint8_t* record, size_t recordSize) {
  std::string file = ReadHost(name);
  if (file.size() < recordSize || std::memcmp(file.data(), record, recordSize) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Boot();
  FuzzedDataProvider input(data, size);
  ResetDoorSession();
  WriteHost("PCEDOOR.DA0", input.ConsumeRandomLengthString(kMaxDropBytes));
  bool withConfig = input.ConsumeBool();
  if (withConfig) {
    std::string config(kConfigRecordSize, '\0');
    std::string head = input.ConsumeRandomLengthString(kConfigRecordSize);
    config.replace(0, head.size(), head);
    config.resize(input.ConsumeIntegralInRange<size_t>(0, kConfigRecordSize));
    WriteHost("EXPRESS.CF0", config);
  } else {
    std::filesystem::remove(Folder() / "EXPRESS.CF0");
  }
  std::string conferences = input.ConsumeRandomLengthString(kMaxConferenceBytes);
  WriteHost("CONFER.CFG", conferences);
  uint8_t k = input.ConsumeIntegral<uint8_t>();

  FindBbsDirectory();
  ReadDropFile();
  ReadBbsConfig();
  if (!DoorSession.dropFileLoaded || DoorSession.configLoaded != withConfig) std::abort();
  size_t seen = 0;
  for (const BbsRecordKind& kind : kBbsRecordKinds) {
    if (kind.recordSize == kDropRecordSize) seen += ReadEveryField(kind, DoorSession.dropRecord);
    if (kind.recordSize == kConfigRecordSize)
      seen += ReadEveryField(kind, DoorSession.configRecord);
  }
  seen += ComputerTypeName(RecordWord(DoorSession.dropRecord, kDropRecordSize,
                                      BbsFieldOffset(kDropFields, "computertype")))
              .size();
  for (int n = 1; n <= kBbsColourCount; ++n) seen += BbsColour(n).size();

  size_t record = k > 1 ? k - 1u : 0u;
  bool whole = k <= kMaxConference && (record + 1) * kConferenceRecordSize <= conferences.size();
  if (LoadConference(k) != whole) std::abort();
  if (whole &&
      std::memcmp(DoorSession.conferenceRecord, conferences.data() + record * kConferenceRecordSize,
                  kConferenceRecordSize) != 0) {
    std::abort();
  }

  DoorSession.timeLimitActive = seen % 2 == 0;
  WriteBackBbsFiles();
  CheckWrittenBack("PCEDOOR.DA0", DoorSession.dropRecord, kDropRecordSize);
  if (withConfig) CheckWrittenBack("EXPRESS.CF0", DoorSession.configRecord, kConfigRecordSize);
  return 0;
}
