#pragma once
// A picture of the whole world for review: every room small, tinted by its tileset, with its
// coordinates, price and item written above it.

#include "game/world/map.h"

#include <string>

// Writes the PNG; throws std::runtime_error when it cannot be written.
void drawWorldPicture(const t_map& map, const std::string& path);
