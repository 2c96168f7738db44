#pragma once
// What the troll link asks of parts of the game that live elsewhere (the hero, the mob list, the
// editor, the options menu, the achievement unlock, the title menu). Start-up points these at the game's
// objects; a null entry means that part is not there, and the effect that needs it is skipped.

#include <cstdint>

struct t_trollLinks {
    // The victim's hero: top-left of his box in logical pixels; 0 when there is none.
    int (*heroPosition)(float* x, float* y);

    // The mobs of the current room. spawnMob returns the new mob's index, or -1 when the list is
    // full; the name (16 bytes, not terminated when full) becomes its killer information.
    int (*spawnMob)(int type, int x, int y, int variant, float vx, float vy, const char* killerName);
    int (*mobCount)();
    // 1 and the mob's type and top-left when index names a live mob.
    int (*mobAt)(int index, int* type, float* x, float* y);
    int (*mobHealth)(int index);
    void (*setMobHealth)(int index, int health);
    void (*setMobSpeedUp)(int index, float seconds);
    // The boss's health when it was spawned in this room.
    int (*bossStartHealth)();

    // Editor state (the in-game editor is on; its tileset tab is the current one).
    int (*editorActive)();
    int (*tilesetEditorActive)();

    // The options menu opened on its character source page (reset, page 9, active).
    void (*openCharacterPicker)();

    // The game's unlock with its jingle and flash; without it the Steam services unlock directly.
    void (*unlockAchievement)(int index);

    // Leaving the troll screen: the title menu is built again with its cursor on TROLL FRIENDS.
    void (*returnToTitleMenu)();

    // Where built packets go; null sends them with Steam's networking (tests capture them here).
    // Returns 1 when the packet was sent.
    int (*sendPacket)(uint64_t peer, const unsigned char* packet, int size);
};

extern t_trollLinks trollLinks;
