#pragma once
// The text form of a world map: a world header (start, capsule, rules) and one grid of block
// codes per room, one printable character per block (the legend below), with a short room header.
// Read into the game's own t_map record; written back in the same form.

#include "game/world/map.h"

#include <string>
#include <vector>

// One character per block code; '?' where a code has no character (never read back).
char legendChar(int code);
// The block code of a legend character, or -1.
int legendCode(char c);

struct MapSourceError {
    std::string file;
    int line = 0;
    std::string message;
    std::string text() const;
};

// Reads one source file into the map (header lines and any number of rooms). Rooms and header
// fields not in the file keep what the map held. False with the first error filled in.
bool readMapSource(const std::string& path, t_map& map, std::vector<int>& roomsSeen, MapSourceError& error);

// Reads a list of source files over a cleared map: every room at most once. Room exit flags are
// derived from the grids (see deriveExitFlags); rooms no source names stay rock with flags 0.
bool readMapSources(const std::vector<std::string>& paths, t_map& map, MapSourceError& error);

// Sets the exit bits of every used room from its grid: an opening on an edge whose neighbour is
// open at the same place (side columns, or the shafts and ladders through the floor and ceiling).
void deriveExitFlags(t_map& map);

// One room in the source form (header and grid), for printing what fix-up would make of a room.
std::string roomSourceText(const t_map& map, int roomX, int roomY);

// The blocks fix-up would still change: "room x,y column c row r: 'a' -> 'b'" lines; empty when
// the map is already fixed up.
std::vector<std::string> fixUpChanges(const t_map& map);
