#pragma once
#include <string>

#include "tools/artgen/canvas.h"

namespace artgen {
// The window icon: the hero's portrait on a 32 x 32 tile.
Canvas iconPicture();
// Writes a Windows icon file holding one 32 x 32, 32-bit image (with its AND mask).
void writeIcon(const std::string& path);
}
