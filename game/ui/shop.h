#pragma once
// The shop entered on a room's shop spot: the room's item for the room's price in cubes.

struct t_shop {
    const char* shopText;  // the shopkeeper's current line

    void open();
    void close();
    // 0 when the shop closed at once (the room sells nothing).
    int update();
};

extern t_shop shop;
