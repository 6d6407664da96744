// What "glyphrack --help" prints.
#pragma once
#include <string>

std::string GlyphrackUsage();
