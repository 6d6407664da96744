#include "doorkit/bbs/text_drop_build.h"

#include <algorithm>

#include "doorkit/bbs/bbs_fields.h"
#include "doorkit/bbs/text_drop_lines.h"

std::string BuildFromTextDropFile(pc::DropFileName name, std::string_view text,
                                  const TextDropRecords& records) {
  std::fill(records.drop, records.drop + kDropRecordSize, uint8_t{0});
  std::fill(records.config, records.config + kConfigRecordSize, uint8_t{0});
  DropLines lines(text);
  switch (name.kind) {
    case pc::DropFileKind::kDoor32:
      BuildDoor32(lines, records);
      break;
    case pc::DropFileKind::kDoorSys:
      BuildDoorSys(lines, records);
      break;
    case pc::DropFileKind::kDorInfo:
      BuildDorInfo(lines, name.node, records);
      break;
    case pc::DropFileKind::kUnknown:
      lines.FileFault(std::string(kUnknownDropFileText));
      break;
  }
  return lines.fault();
}
