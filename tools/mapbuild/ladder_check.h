#pragma once
// Ladders that catch a climber's head. The hero climbs by jumping from rung to rung and only a
// solid cell over his head stops him; his feet reach a ladder from the cell column beside it on
// either side, so the end of a ledge (a solid cell with open cells above and below it) right
// beside a ladder that goes on above it stops a climber who is not centred on the rungs, halfway
// up. Rock beside a ladder (a shaft through the ceiling band, a corridor's ceiling) and the landing
// at a ladder's top are where every climber of the world centres himself: those are not reported.

#include "game/world/map.h"

#include <string>
#include <vector>

// One line per ledge end: "room x,y column c row r: ..."; empty when every ladder is clear.
std::vector<std::string> blockedLadders(const t_map& map);
