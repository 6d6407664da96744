#include "shell/file_spec.h"

#include <memory>

#include "pc/core/interrupts.h"
#include "pc/core/machine.h"
#include "shell/shell_dos.h"

namespace {

constexpr uint8_t kCriticalErrorVector = 0x24;
constexpr uint8_t kCriticalIgnore = 0;
// The longest directory part DOS holds.
constexpr size_t kMaxDirectoryChars = 66;
constexpr size_t kMaxNameChars = 8;
constexpr size_t kMaxExtensionChars = 3;
constexpr char kCaseBit = 0x20;

bool criticalErrorSeen = false;

// The handler that stands on int 24h while a name is looked at: it notes the
// error and tells DOS to go on. Each machine gets its own stub.
struct IgnoringCriticalHandler : pc::MachinePart {
  pc::FarPtr address;
};

pc::FarPtr IgnoringHandler() {
  IgnoringCriticalHandler* part = pc::FindMachinePart<IgnoringCriticalHandler>();
  if (part == nullptr) {
    part = &pc::InstallMachinePart(std::make_unique<IgnoringCriticalHandler>());
    part->address = pc::AllocateNativeStub(
        [](pc::Regs& r) {
          criticalErrorSeen = true;
          r.set_al(kCriticalIgnore);
        },
        "shell critical error");
  }
  return part->address;
}

// Puts the previous handler back however the parse ends.
class CriticalHandlerSwap {
 public:
  CriticalHandlerSwap() : saved_(pc::GetVector(kCriticalErrorVector)) {
    criticalErrorSeen = false;
    pc::SetVector(kCriticalErrorVector, IgnoringHandler());
  }
  ~CriticalHandlerSwap() { pc::SetVector(kCriticalErrorVector, saved_); }
  CriticalHandlerSwap(const CriticalHandlerSwap&) = delete;
  CriticalHandlerSwap& operator=(const CriticalHandlerSwap&) = delete;

 private:
  pc::FarPtr saved_;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsWildcard(char c) { return c == '?' || c == '*'; }

// "\" + dir + "\" for a directory DOS gave without its leading backslash.
PString DirectoryOf(const PString& dosDirectory) {
  PString d("\\");
  d += dosDirectory.view();
  if (!dosDirectory.empty()) d += '\\';
  return d;
}

PString WithoutFinalSlash(const PString& drive, const PString& directory) {
  PString path = drive + directory;
  if (directory.size() > 1) path.Truncate(path.size() - 1);
  return path;
}

int16_t AttributeFlags(uint8_t attributes) {
  return int16_t((attributes & 0x7F) << kSpecAttributeShift);
}

int16_t Parse(PString& path, uint16_t options, ParsedName& parts) {
  int16_t flags = 0;
  std::string_view rest = path.view();
  while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);

  uint8_t drive;
  if (rest.size() >= 2 && rest[1] == ':') {
    char letter = char(rest[0] & ~kCaseBit);
    if (letter < 'A' || letter > 'Z') return kSpecNotALetter;
    drive = uint8_t(letter - 'A');
    flags |= kSpecDrive;
    rest.remove_prefix(2);
  } else {
    drive = ShellCurrentDrive();
  }
  parts.drive = PString();
  parts.drive += char('A' + drive);
  parts.drive += ':';

  PString current;
  if (!ShellCurrentDirectory(drive, current)) return kSpecBadDrive;
  PString remembered = parts.drive + PString("\\") + current;
  parts.directory = DirectoryOf(current);
  parts.name = PString();
  parts.extension = PString();

  if (!rest.empty()) {
    size_t lastSlash = rest.find_last_of("\\/");
    if (lastSlash != std::string_view::npos) {
      if (lastSlash + 1 > kMaxDirectoryChars) return kSpecTooLong;
      parts.directory = PString(rest.substr(0, lastSlash + 1));
      flags |= kSpecDirectory;
      rest.remove_prefix(lastSlash + 1);
    }
    if (!rest.empty() && rest.front() == '.') {
      size_t dots = rest.find_first_not_of('.');
      if (dots != std::string_view::npos) return kSpecBadDots;
      dots = rest.size();
      PString up(dots == 1 ? "." : "..");
      for (size_t i = 2; i < dots; ++i) up += "\\..";
      if (!(flags & kSpecDirectory)) parts.directory = PString();
      if (parts.directory.size() + up.size() + 1 > kMaxDirectoryChars) return kSpecTooLong;
      parts.directory += up.view();
      parts.directory += '\\';
      flags |= kSpecDirectory;
    } else if (!rest.empty()) {
      size_t dot = rest.find('.');
      std::string_view name = rest.substr(0, dot);
      parts.name = PString(name.substr(0, kMaxNameChars));
      if (!parts.name.empty()) flags |= kSpecName;
      for (char c : parts.name.view())
        if (IsWildcard(c)) flags |= kSpecWildcard;
      if (dot != std::string_view::npos) {
        std::string_view extension = rest.substr(dot + 1, kMaxExtensionChars);
        parts.extension = PString(".");
        parts.extension += extension;
        flags |= kSpecExtension;
        for (char c : extension)
          if (IsWildcard(c)) flags |= kSpecWildcard;
      }
    }
  }

  if (flags & kSpecDirectory) {
    bool changed = ShellChangeDirectory(WithoutFinalSlash(parts.drive, parts.directory));
    PString absolute;
    bool read = changed && ShellCurrentDirectory(drive, absolute);
    bool back = ShellChangeDirectory(remembered);
    if (!changed || !read || !back) return kSpecNoDirectory;
    parts.directory = DirectoryOf(absolute);
  }

  if (!(flags & kSpecWildcard)) {
    if (parts.name.empty() && parts.extension.empty()) {
      flags |= kSpecIsDirectory;
      if (parts.directory.size() > 1) {
        uint8_t attributes;
        if (!ShellGetAttributes(WithoutFinalSlash(parts.drive, parts.directory), attributes))
          return kSpecNoDirectory;
        flags = int16_t(flags | AttributeFlags(attributes));
      }
    } else {
      FoundEntry found;
      PString pattern = parts.drive + parts.directory + parts.name + parts.extension;
      if (ShellFindFirst(pattern, found)) {
        if (found.attributes & kAttrDirectory) {
          if (!(options & kSpecFilesOnly)) {
            parts.directory += found.name.view();
            parts.directory += '\\';
            parts.name = PString();
            parts.extension = PString();
            flags = int16_t((flags & ~(kSpecExtension | kSpecName)) | kSpecDirectory |
                            AttributeFlags(found.attributes));
          }
        } else {
          flags = int16_t(flags | kSpecFileExists | AttributeFlags(found.attributes));
        }
      }
    }
  }
  path = parts.drive + parts.directory + parts.name + parts.extension;
  return flags;
}

}  // namespace

int16_t ParseFileSpec(PString& path, uint16_t options, ParsedName& parts) {
  int16_t result;
  {
    CriticalHandlerSwap swap;
    result = Parse(path, options, parts);
  }
  if (criticalErrorSeen) result = kSpecCriticalError;
  if (result < 0) path = PString();
  return result;
}

bool PathIsFile(const PString& path) {
  uint8_t attributes;
  return ShellGetAttributes(path, attributes) && !(attributes & kAttrDirectory);
}
