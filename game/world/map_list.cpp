/*
 * Fills the global map list from one content source. Each candidate is loaded header-only through
 * worldMap, and its name, title and description are copied into the next list row. The world in
 * play is copied aside first and restored afterwards.
 */
#include "game/world/map_list.h"

#include "game/world/content_storage.h"
#include "game/world/map.h"

#include <cstring>

t_mapList mapList;

// Zeroes every field, so count starts at 0 and every string starts empty.
t_mapList::t_mapList() { std::memset(static_cast<void*>(this), 0, sizeof *this); }

void t_mapList::scan(int source)
{
    // Header reads go through the world map itself; the world in play must come back unchanged.
    static t_map kept;
    kept = worldMap;
    count = 0;
    forEachContentCandidate(source, "maps/", "map", [&](const char* name) {
        if (count >= MAP_LIST_MAX)
            return false;
        if (worldMap.load(name, source != CONTENT_SOURCE_DISK, 1)) {
            copyListField(fileNames[count], 63, name, 192);
            copyListField(titles[count], 29, worldMap.title, 32);
            copyListField(descriptions[count], 249, worldMap.description, 256);
            count++;
        }
        // Returning false ends the walk once MAP_LIST_MAX maps are listed.
        return count < MAP_LIST_MAX;
    });
    worldMap = kept;
}
