// Where the resident part of a swapping run lies: over the door's PSP
// segment from 5Ch to 57Fh (the first 58h paragraphs of its block), while
// the child runs and the door's image is away. Everything the resident code
// needs from the swap-out to the return is read from here.
#pragma once
#include <cstdint>

namespace resident {

constexpr uint16_t kStart = 0x5C;
constexpr uint16_t kEnd = 0x580;            // one past the last byte
constexpr uint16_t kBytes = kEnd - kStart;  // 524h, the save area's size
// The door keeps this many paragraphs, its PSP included.
constexpr uint16_t kParagraphs = 0x58;

constexpr uint16_t kDoorStack = 0x5C;  // segment, pointer
constexpr uint16_t kFirstFcb = 0x60;
constexpr uint16_t kSecondFcb = 0x70;
constexpr uint16_t kFcbBytes = 16;
constexpr uint16_t kDoorTail = 0x80;   // the door's own tail, set empty
constexpr uint16_t kExecBlock = 0x82;  // environment, tail, two FCBs (far)
constexpr uint16_t kExecBlockBytes = 14;
constexpr uint16_t kEntryStackPointer = 0x90;
constexpr uint16_t kSavedHandleTable = 0x96;    // 20 bytes
constexpr uint16_t kSavedHandleCount = 0xAA;    // count, table address (far)
constexpr uint16_t kSavedHandlesAbove4 = 0xB0;  // entries 5 to 10
constexpr uint16_t kKeptDuplicates = 0xB6;      // one word per standard handle
constexpr uint16_t kProgramPath = 0xBC;         // 82 bytes, NUL-terminated
constexpr uint16_t kProgramPathBytes = 82;
constexpr uint16_t kCommandTail = 0x10E;  // length, text, CR
constexpr uint16_t kCommandTailBytes = 128;
constexpr uint16_t kStackTop = 0x28E;
constexpr uint16_t kSwapRecord = 0x28F;
constexpr uint16_t kDescriptor = 0x2F3;
constexpr uint16_t kXmsMove = 0x303;
constexpr uint16_t kExecResult = 0x313;
constexpr uint16_t kExecFlags = 0x315;
constexpr uint16_t kRecreateBlockAddress = 0x317;
constexpr uint16_t kCommonCode = 0x31A;
constexpr uint16_t kCommonCodeBytes = 438;
// The common code is a far jump into the machine's native resident routine
// and one into RecreateBlock, followed by the shrunk block size the code
// works with (an operand of the code, as a patched immediate would be).
constexpr uint16_t kResidentEntryJump = 0x31A;
constexpr uint16_t kRecreateBlockJump = 0x31F;
constexpr uint16_t kShrunkParagraphs = 0x324;
constexpr uint8_t kJumpFarOpcode = 0xEA;
constexpr uint8_t kRetfOpcode = 0xCB;
constexpr uint16_t kReadBackCode = 0x4D0;
constexpr uint16_t kReadBackCodeBytes = 168;
constexpr uint16_t kEnvironment = 0x580;

// The swap record, 100 bytes, offsets within it.
constexpr uint16_t kRecordXmsEntry = 0x00;    // far
constexpr uint16_t kRecordFirstExtra = 0x04;  // MCB segment, 0 = none
constexpr uint16_t kRecordOwnMcb = 0x06;
constexpr uint16_t kRecordEnvironmentMcb = 0x08;
constexpr uint16_t kRecordKeptEnvironmentMcb = 0x0A;  // 0 = none
constexpr uint16_t kRecordPageFrame = 0x0C;
constexpr uint16_t kRecordHandle = 0x0E;
constexpr uint16_t kRecordExtraCount = 0x10;
constexpr uint16_t kRecordMethod = 0x12;    // byte
constexpr uint16_t kRecordSwapPath = 0x13;  // 81 bytes
constexpr uint16_t kRecordSwapPathBytes = 81;
constexpr uint16_t kRecordBytes = 100;

// A block descriptor, 16 bytes.
constexpr uint16_t kDescMcb = 0x00;
constexpr uint16_t kDescSize = 0x02;
constexpr uint16_t kDescOffset = 0x04;
constexpr uint16_t kDescParagraphs = 0x06;
constexpr uint16_t kDescFollowing = 0x08;
constexpr uint16_t kDescriptorBytes = 16;

// The own block's swapped bytes start right after the resident part,
// counted from its control block.
constexpr uint16_t kOwnBlockSwapOffset = 0x590;

}  // namespace resident

// The PSP's own fields that a run touches, where DOS defines them.
namespace psp {

constexpr uint16_t kOwnHandleTable = 0x18;
constexpr uint16_t kHandleTableBytes = 20;
constexpr uint16_t kEnvironment = 0x2C;
constexpr uint16_t kHandleCount = 0x32;
constexpr uint16_t kHandleTable = 0x34;  // far

}  // namespace psp
