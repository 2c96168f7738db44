#pragma once
// The list of maps that menus and the editor offer, read from one content source at a time.

#include <cstdint>

constexpr int MAP_LIST_MAX = 64;

struct t_mapList {
    int32_t count;
    char titles[MAP_LIST_MAX][32];
    char descriptions[MAP_LIST_MAX][256];
    char fileNames[MAP_LIST_MAX][64];
    int32_t workshopReady;

    t_mapList();
    void scan(int source);
};

extern t_mapList mapList;
