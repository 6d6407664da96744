// Text files, as the runtime's text-file record: a handle, a state, a
// 128-byte buffer with a position and an end, and four steps that do the
// device's work. Assign puts in the DOS disk steps; a user may put in other
// ones (a device of its own, or an open that uses other sharing rules) by
// setting `open` after Assign: the open step is run by Reset, Rewrite and
// Append and sets the other three.
//
// Text is read line by line: a line ends at CR LF, a lone CR or a lone LF,
// or at the end of the data; a Ctrl-Z ends the file wherever it stands, as
// the file's physical end does. Failures are I/O errors (see io_result.h).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/runtime/dos_file_calls.h"

namespace pc {

constexpr uint16_t kTextBufferBytes = 128;
constexpr size_t kMaxFileNameChars = 79;
constexpr size_t kFileUserDataBytes = 16;
constexpr size_t kMaxLineChars = 255;
constexpr uint8_t kCtrlZ = 0x1A;

// The record's state, numbered as the console's state query reports it.
enum class TextState : uint8_t {
  kUnassigned = 0,
  kClosed = 1,
  kInput = 2,
  kOutput = 3,
  kInOut = 4,  // while Append's open step runs; it leaves the file as output
};

struct TextFile;
// A step returns 0 or the I/O error code of its failure.
using TextStep = int (*)(TextFile& file);

struct TextFile {
  uint16_t handle = kNoHandle;
  TextState state = TextState::kUnassigned;
  uint16_t bufferSize = kTextBufferBytes;  // at most kTextBufferBytes
  uint16_t bufferPos = 0;                  // next byte to read, or bytes waiting to be written
  uint16_t bufferEnd = 0;                  // bytes in the buffer (input)
  std::array<uint8_t, kTextBufferBytes> buffer{};
  // Opens the file for the state Reset, Rewrite or Append set (input,
  // output, inout), and sets the three steps below.
  TextStep open = nullptr;
  // Input: refills the buffer from position 0 and sets bufferEnd to the
  // count (0 at the end). Output: writes bufferPos bytes and empties it.
  TextStep inOut = nullptr;
  // Run after each write operation; none for a disk file, the writing step
  // for a device that shows each write at once.
  TextStep flush = nullptr;
  TextStep close = nullptr;
  std::array<uint8_t, kFileUserDataBytes> userData{};  // the step owner's
  std::string name;                                    // at most 79 characters
};

// A fresh record for `name` (cut to 79 characters) with the disk steps.
void Assign(TextFile& file, std::string_view name);
// Open for reading, with fileMode's sharing and read access.
void Reset(TextFile& file);
// Create (an existing file is emptied) and open for writing.
void Rewrite(TextFile& file);
// Open an existing file for writing at its end; a Ctrl-Z ending the file is
// cut off first, so that the new text is not hidden behind it.
void Append(TextFile& file);
void Close(TextFile& file);
// Writes out what the buffer holds.
void Flush(TextFile& file);

// The next line without its end; at most `keepChars` of it are kept and the
// rest is skipped. At the end of the file: an empty line.
std::string ReadLine(TextFile& file, size_t keepChars = kMaxLineChars);
// The next byte, consumed; Ctrl-Z at the end of the file.
uint8_t ReadChar(TextFile& file);
// At the end of the file (or at a Ctrl-Z).
bool Eof(TextFile& file);

void WriteText(TextFile& file, std::string_view text);
void WriteLine(TextFile& file, std::string_view text = {});  // ends with CR LF

inline TextState StateOf(const TextFile& file) { return file.state; }

// By the record's name; the file must not be open.
void Erase(TextFile& file);
void Rename(TextFile& file, std::string_view newName);

}  // namespace pc
