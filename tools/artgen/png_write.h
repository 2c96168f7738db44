#pragma once
#include <string>

#include "tools/artgen/canvas.h"

namespace artgen {
// Writes an 8-bit RGBA PNG; throws std::runtime_error when the file cannot be written.
void writePng(const std::string& path, const Canvas& c);
}
