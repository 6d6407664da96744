// The vpcdemo of this build, which the end-to-end tests run as a real
// process.
#pragma once
#include <string>

namespace host {

inline std::string DemoPath() { return std::string(GLYPH_BUILD_DIR) + "/tools/vpcdemo/vpcdemo"; }

}  // namespace host
