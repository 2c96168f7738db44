#pragma once
// The inventory overlay opened during play: the 24 collectable items, the two teleporting items,
// and (with the MAP item) the world map of visited rooms, their shops and their exits.

struct t_inventory {
    int active;  // nonzero while shown (named apart from open(), the call that shows it)
    int cursorX, cursorY;

    void open();
    // 0 when closed (nothing drawn); else one frame of the overlay.
    int update();
    int isRoomReachable(int roomX, int roomY) const;
    int isRoomPassable(int roomX, int roomY) const;
};

extern t_inventory inventory;
