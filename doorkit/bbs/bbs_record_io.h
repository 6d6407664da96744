// Opening and reading the BBS's record files. They are shared with the BBS
// and the other nodes, so each open names the sharing mode it grants others
// and is retried at once while another program holds the file.
#pragma once
#include <cstdint>

#include "base/pstring.h"
#include "pc/runtime/record_file.h"

// While one lives, file errors stay in IoResult for the kit to look at and
// never become run-time errors. An error the program had not yet read is put
// back when it ends, so the program's own error checking sees what it would
// have seen.
class QuietFileErrors {
 public:
  QuietFileErrors();
  ~QuietFileErrors();
  QuietFileErrors(const QuietFileErrors&) = delete;
  QuietFileErrors& operator=(const QuietFileErrors&) = delete;

 private:
  bool savedChecks_;
  int savedError_;
};

constexpr int kBbsOpenAttempts = 21;

// SetShareMode(othersRead, othersWrite), then up to 21 attempts, one right
// after the other, to open the existing file for reading and writing with
// that record size. A name longer than a DOS name can be is not cut to
// another file's name: it never opens. Needs QuietFileErrors in force.
bool OpenWithRetries(pc::RecordFile& file, const PString& name, uint32_t recordSize,
                     bool othersRead, bool othersWrite);

// Reads the record at the file position into `record` (recordSize bytes):
// the bytes the file does not have read as zero. The count of bytes read.
// Needs QuietFileErrors in force.
uint32_t ReadZeroFilledRecord(pc::RecordFile& file, uint8_t* record);
