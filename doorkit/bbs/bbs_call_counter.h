// The BBS's call counter file BBS.DAT in the BBS directory: the kit reads
// two fields of its first record.
#pragma once
#include <cstdint>
#include <optional>

#include "doorkit/bbs/record_fields.h"

constexpr uint16_t kTotalCallsOffset = BbsFieldOffset(kCallCounterFields, "totalcalls");
constexpr uint16_t kTodayCallsOffset = BbsFieldOffset(kCallCounterFields, "todaycalls");

// The first record, opened anew for each call and granting others to read
// it meanwhile; none when the file is missing, stays locked, or is shorter
// than a record, and with a text drop file (the kit's own files are not
// read then).
std::optional<int32_t> TotalCalls();
std::optional<uint16_t> TodayCalls();
