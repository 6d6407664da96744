// The builder of the kit's records from another BBS's text drop file, over
// fuzzed text for each of the three formats (and a name of none). Checked:
// an unknown name is always a fault; a file that is taken leaves the flags
// the kit reads as 0 or 1, local mode exactly when there is no port, the
// UART driver, DORINFOn.DEF's node n, and empty what DOOR32.SYS does not
// carry.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "doorkit/bbs/bbs_fields.h"
#include "doorkit/bbs/record_fields.h"
#include "doorkit/bbs/text_drop_build.h"

namespace {

constexpr size_t kMaxTextBytes = 8192;

uint8_t drop[kDropRecordSize];
uint8_t config[kConfigRecordSize];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  pc::DropFileName name;
  name.kind = pc::DropFileKind(input.ConsumeIntegralInRange<int>(0, 3));
  name.node = input.ConsumeIntegralInRange<uint8_t>(0, 9);
  std::string text = input.ConsumeRandomLengthString(kMaxTextBytes);
  std::string fault = BuildFromTextDropFile(name, text, {drop, config});
  if (name.kind == pc::DropFileKind::kUnknown && fault.empty()) std::abort();
  if (!fault.empty()) return 0;
  uint8_t port = RecordByte(drop, kDropRecordSize, DropOffset("port"));
  uint8_t local = RecordByte(drop, kDropRecordSize, DropOffset("local"));
  uint8_t ansi = RecordByte(drop, kDropRecordSize, DropOffset("ansi"));
  if (local > 1 || ansi > 1 || (local == 1) != (port == 0)) std::abort();
  if (RecordByte(drop, kDropRecordSize, DropOffset("driver")) != 0) std::abort();
  if (name.kind == pc::DropFileKind::kDorInfo &&
      RecordByte(drop, kDropRecordSize, DropOffset("node")) != name.node)
    std::abort();
  if (name.kind == pc::DropFileKind::kDoor32 &&
      (!RecordString(drop, kDropRecordSize, DropOffset("phone")).empty() ||
       !RecordString(drop, kDropRecordSize, DropOffset("location")).empty() ||
       RecordWord(drop, kDropRecordSize, DropOffset("calls")) != 0 ||
       !RecordString(config, kConfigRecordSize, ConfigOffset("sysop")).empty()))
    std::abort();
  return 0;
}
