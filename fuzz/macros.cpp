// The text macros over fuzzed texts and fuzzed records: the drop file and
// configuration records get fuzzed bytes at fuzzed offsets, and the call
// counter and the conference list are written from the input too. Checked:
// a text without "@" comes back as it was, and the expansion always ends.
#include "doorkit/output/macros.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/ansi_emulator.h"
#include "doorkit/bbs/bbs_fields.h"
#include "doorkit/bbs/bbs_files.h"
#include "doorkit/session.h"
#include "fuzz/bbs_folder_machine.h"
#include "pc/crt/console.h"

namespace {

constexpr size_t kMaxPatches = 16;
constexpr size_t kMaxPatchBytes = 64;
constexpr size_t kMaxFileBytes = 2 * kConferenceRecordSize;

using fuzzbbs::Boot;
using fuzzbbs::Folder;

void WriteOrRemove(const char* name, FuzzedDataProvider& input) {
  std::filesystem::path file = Folder() / name;
  if (input.ConsumeBool()) {
    std::filesystem::remove(file);
    return;
  }
  std::string bytes = input.ConsumeRandomLengthString(kMaxFileBytes);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

void Patch(uint8_t* record, uint16_t size, FuzzedDataProvider& input) {
  uint16_t offset = input.ConsumeIntegralInRange<uint16_t>(0, size - 1);
  std::string bytes = input.ConsumeRandomLengthString(kMaxPatchBytes);
  for (size_t i = 0; i < bytes.size() && offset + i < size; ++i) record[offset + i] = bytes[i];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Boot();
  FuzzedDataProvider input(data, size);
  ResetDoorSession();
  ResetParser();
  DoorSession.carrierCheck = false;
  FindBbsDirectory();
  WriteOrRemove("BBS.DAT", input);
  WriteOrRemove("CONFER.CFG", input);
  size_t patches = input.ConsumeIntegralInRange<size_t>(0, kMaxPatches);
  for (size_t i = 0; i < patches; ++i) {
    if (input.ConsumeBool()) {
      Patch(DoorSession.dropRecord, kDropRecordSize, input);
    } else {
      Patch(DoorSession.configRecord, kConfigRecordSize, input);
    }
  }
  PString text(input.ConsumeRemainingBytesAsString());
  PString original = text;
  ExpandMacros(text);
  if (original.view().find('@') == std::string_view::npos && !(text == original)) std::abort();
  return 0;
}
