// The images of the machine's native programs and their registry.
#include "pc/dos/native_program.h"

#include <algorithm>

#include "pc/dos/dos_path.h"
#include "pc/dos/dos_state.h"

namespace pc {

namespace {

// An image: the signature, the program's DOS name, a zero. The signature
// begins with bytes no DOS program starts with ("MZ" or a jump), so no real
// file is taken for one by chance.
constexpr std::string_view kNativeSignature =
    "\x1A"
    "VPC NATIVE PROGRAM\x1A";
constexpr size_t kMaxNameChars = 12;  // 8.3

std::string UpperName(std::string_view name) {
  std::string upper(name);
  std::transform(upper.begin(), upper.end(), upper.begin(), DosUpper);
  return upper;
}

}  // namespace

std::string NativeProgramImage(std::string_view dosName) {
  std::string image(kNativeSignature);
  image += UpperName(dosName);
  image += '\0';
  return image;
}

NativeProgramMain NativeProgramOfImage(std::string_view bytes) {
  if (bytes.substr(0, kNativeSignature.size()) != kNativeSignature) return nullptr;
  std::string_view rest = bytes.substr(kNativeSignature.size());
  size_t end = rest.find('\0');
  if (end == std::string_view::npos || end > kMaxNameChars) return nullptr;
  const auto& programs = Dos().nativePrograms;
  auto found = programs.find(std::string(rest.substr(0, end)));
  return found == programs.end() ? nullptr : found->second;
}

void ServeNativeProgram(std::string_view dosName, NativeProgramMain main) {
  DosState& dos = Dos();
  std::string name = UpperName(dosName);
  dos.nativePrograms[name] = main;
  dos.programDrive->Serve(name, NativeProgramImage(name));
}

}  // namespace pc
