#pragma once
// Reading a built bank back through the engine's own reader: a listing with PNG pictures of its
// textures, and a check against the manifest it was built from.

#include "tools/bankbuild/bank_layout.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// Lists textures, images and animations; with a folder, writes <folder>/<stem>_tex<i>.png through
// the engine's PNG writer. Returns the number of problems found (0 for a sound bank).
int dumpBank(const std::vector<uint8_t>& file, const std::string& name, const std::string& pngFolder,
             std::ostream& out);

// Compares the bank with the layout rebuilt from its manifest: counts, sizes, rectangles,
// coordinates on pixel edges, every image's pixels and its gutter. Without a layout only the
// bank's own consistency is checked. Problems are written to out; returns their number.
int verifyBank(const std::vector<uint8_t>& file, const std::string& name, const BankLayout* expected,
               std::ostream& out);
