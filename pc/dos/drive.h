// A drive of DOS: where the files of one drive letter live. DOS's services
// reach files only through these operations, never through the host's file
// calls. The drives there are: a host folder (host/drive_host_folder.h, at
// the program's edge), a drive the machine serves itself (served_drive.h)
// and a drive in memory (memory_drive.h).
//
// DOS itself keeps the rules every drive shares: taking DOS names apart,
// ".." stopping at the root, finding a name case-blind, what find first
// shows, the sharing decision and the record-lock bookkeeping of an open.
// A drive keeps its entries and carries out what DOS decided.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos/errors.h"
#include "pc/dos/folder_entries.h"
#include "pc/dos/share_outcome.h"

namespace pc {

// A place on a drive: the folders from the drive's root down, the entry's
// own name last, each spelled as the drive spells it. Empty: the root.
using DrivePath = std::vector<std::string>;

// What an entry is, seen through a link where it is one.
struct EntryInfo {
  EntryKind kind = EntryKind::kMissing;
  uint64_t size = 0;
  int64_t modifiedSeconds = 0;  // seconds since 1970-01-01 00:00 UTC
  // The name itself is a symbolic link, whatever it leads to.
  bool link = false;
  // What the entry's own mark said when it was looked at (a host file's:
  // whether its owner may write it), where the drive looked.
  enum class Mark : uint8_t { kUnknown, kWritable, kReadOnly };
  Mark mark = Mark::kUnknown;
};

enum class OpenHow : uint8_t {
  kExisting,          // the file must exist (3Dh)
  kCreateOrTruncate,  // an existing file is opened and later truncated (3Ch)
  // A new file only: any entry by that name, a link to something or to
  // nothing among them, fails with 80 and is never followed (5Bh, 5Ah).
  kCreateNew,
};

// Free room on a drive, for 36h.
struct DriveSpace {
  uint64_t totalBytes = 0;
  uint64_t freeBytes = 0;
};

// One open of a file on a drive. Destroying it closes the open, which drops
// its place among the file's opens and its record locks.
class DriveFile {
 public:
  virtual ~DriveFile() = default;

  // Takes this open's place among the file's opens in this access and
  // sharing mode, deciding by DecideShare against the opens of every
  // program that shares the drive. A refused open leaves no trace and may
  // ask again (after a critical error's "retry").
  virtual ShareOutcome TakeShare(uint8_t access, uint8_t sharing, bool readOnlyFile) = 0;

  // At most count bytes from offset; fewer at the end of the file.
  virtual DosError Read(uint32_t offset, uint8_t* data, size_t count, size_t* got) = 0;
  // A full disk is a short count, not an error.
  virtual DosError Write(uint32_t offset, const uint8_t* data, size_t count, size_t* put) = 0;
  // Sets the file's end (shorter or longer, a longer end filled with zeros).
  virtual DosError Resize(uint32_t size) = 0;
  virtual DosError Size(uint64_t* size) = 0;
  // Puts what was written on the drive's medium (68h).
  virtual DosError Commit() = 0;
  virtual DosError Modified(int64_t* seconds) = 0;
  virtual DosError SetModified(int64_t seconds) = 0;

  // Record locks (5Ch) on the very bytes, against every other open of the
  // file: 33 when another open holds any of them.
  virtual DosError LockRange(uint32_t offset, uint32_t length) = 0;
  virtual void UnlockRange(uint32_t offset, uint32_t length) = 0;
  // Whether another open's lock keeps this one from reading (or writing)
  // any of the bytes.
  virtual bool RangeLockedByOthers(uint32_t offset, uint32_t length, bool forWriting) = 0;
};

// What Open gives back.
struct OpenedFile {
  std::unique_ptr<DriveFile> file;
  bool created = false;  // a new file was made (else an existing one opened)
};

class DosDrive {
 public:
  virtual ~DosDrive() = default;

  virtual EntryInfo Stat(const DrivePath& path) = 0;
  // The names in a folder, in no order, without "." and "..".
  virtual std::vector<std::string> ListFolder(const DrivePath& folder) = 0;
  // The folder's entries from a listing the drive keeps, when it has just
  // made sure that the folder is unchanged since it was read (a name
  // looked up there is found without asking for each entry); null when it
  // keeps none or the folder has changed. lookup numbers one lookup of a
  // path (0: none): the folders along it are looked at as of one moment, so
  // a drive that has made sure of its listings for this number need not
  // again.
  virtual std::shared_ptr<const FolderEntries> KeptListing(const DrivePath& folder,
                                                           uint64_t lookup) {
    return nullptr;
  }
  // DOS's read-only attribute of an existing entry; entry is what Stat said
  // of it during the same DOS call (or an EntryInfo of its own).
  virtual bool ReadOnly(const DrivePath& path, const EntryInfo& entry) = 0;
  virtual DosError SetReadOnly(const DrivePath& path, bool readOnly) = 0;

  // Opens or creates a plain file for DOS's access mode (share.h);
  // the sharing comes after, through DriveFile::TakeShare.
  virtual DosError Open(const DrivePath& path, OpenHow how, uint8_t access, OpenedFile* opened) = 0;
  virtual DosError MakeFolder(const DrivePath& path) = 0;
  virtual DosError RemoveFolder(const DrivePath& path) = 0;
  // Removes a file's name; where the name is a link, the link itself goes
  // and what it leads to is never touched.
  virtual DosError Delete(const DrivePath& path) = 0;
  // Renames to a name that is free; an entry that took the name meanwhile
  // is not replaced (80 or 5).
  virtual DosError Rename(const DrivePath& from, const DrivePath& to) = 0;
  // Puts the file `from` in the place of `to` in one step, so that `to`
  // is at every moment the old file or the new one, never missing. Where
  // `to` is a link, the file it leads to is replaced and the link stays.
  virtual DosError Replace(const DrivePath& from, const DrivePath& to) = 0;
  // Whether some DOS open, of any program sharing the drive, holds the file
  // (delete, rename and replace refuse it then).
  virtual bool InUse(const DrivePath& path) = 0;

  virtual DosError FreeSpace(DriveSpace* space) = 0;
  // A drive on another machine (a network drive), as 4409h and 440Ah say.
  virtual bool Remote() = 0;

  // Where a folder of the host lies on this drive, for the current folder
  // DOS starts at: its parts below the drive's root, or false when the
  // drive does not hold it. An empty hostPath is the host's working folder.
  virtual bool FindHostFolder(const std::string& hostPath, DrivePath* folder) { return false; }
  // The other way round: the host folder a folder of this drive lies in
  // (where a host command started from that DOS directory works), or false
  // when the drive is not a host folder.
  virtual bool HostFolderOf(const DrivePath& folder, std::string* hostPath) { return false; }
};

}  // namespace pc
