#include "game/actors/mob.h"

// health, weapon drop, flags, skin first slot, skin frame mask, cube rule
const t_mobType mobTypes[39] = {
    {69, 0, 0, 0, 0, 0},                                          // 0 no behaviour
    {0, 0, MOB_PICKUP | MOB_NO_XP, 0, 0, 0},                      // 1 energy cube
    {0, 0, MOB_FORCE_FIELD | MOB_NO_XP, 0, 0, 0},                 // 2 enemy bullet
    {0, 0, MOB_FORCE_FIELD | MOB_NO_XP, 0, 0, 0},                 // 3 enemy rocket
    {4, 0, MOB_BLOCKS | MOB_ENEMY | MOB_NO_XP, 7, 0x1, 1},        // 4 breakable block
    {6, 6, MOB_BLOCKS | MOB_ENEMY, 8, 0x11, 1},                   // 5 laser turret
    {1, 3, MOB_ENEMY, 10, 0x3, 1},                                // 6 drone
    {8, 1, MOB_ENEMY, 12, 0x13, 2},                               // 7 rocket soldier
    {4, 0, MOB_ENEMY, 15, 0x7, 1},                                // 8 spike piston
    {2, 5, MOB_ENEMY | MOB_SPAWN_HIGHER, 18, 0x3, 2},             // 9 gunner
    {4, 0, MOB_ENEMY, 20, 0x3, 1},                                // 10 crawler
    {2, 2, MOB_ENEMY, 22, 0x7, 1},                                // 11 hopper
    {4, 0, MOB_BLOCKS | MOB_ENEMY | MOB_NO_XP, 7, 0, 0},          // 12 item container
    {0, 0, MOB_NO_XP | MOB_SPAWN_LOWER, 25, 0x3, 0},              // 13 hidden mine
    {4, 0, MOB_BLOCKS | MOB_ENEMY | MOB_NO_XP, 7, 0, 3},          // 14 cube block
    {1, 4, MOB_ENEMY, 27, 0x3, 1},                                // 15 flying gunner
    {4, 0, MOB_ENEMY, 29, 0x11, 1},                               // 16 gun piston
    {4, 0, MOB_ENEMY, 31, 0x3, 2},                                // 17 vertical gunner
    {0, 0, MOB_BLOCKS | MOB_NO_XP, 33, 0x40, 0},                  // 18 door
    {64, 0, MOB_ENEMY, 0, 0, 0},                                  // 19 boss
    {0, 0, MOB_NO_XP, 34, 0x3, 0},                                // 20 spike trap
    {6, 0, MOB_BLOCKS | MOB_NO_XP, 36, 0x1, 2},                   // 21 barrel block
    {0, 0, MOB_PICKUP | MOB_NO_XP, 0, 0, 0},                      // 22 room item
    {6, 0, MOB_ENEMY, 37, 0x13, 2},                               // 23 flame soldier
    {4, 0, MOB_ENEMY, 40, 0x3, 1},                                // 24 chaser
    {8, 2, MOB_ENEMY, 42, 0x3, 1},                                // 25 charger
    {4, 0, MOB_ENEMY, 44, 0x43, 1},                               // 26 fire pot
    {2, 0, MOB_ENEMY, 47, 0x3, 1},                                // 27 phantom
    {1, 0, MOB_NO_XP, 49, 0x43, 0},                               // 28 fire column
    {1, 0, MOB_ENEMY, 52, 0x13, 0},                               // 29 medic
    {32, 0, MOB_ENEMY, 0, 0, 3},                                  // 30 turret
    {0, 0, MOB_FORCE_FIELD | MOB_NO_XP, 0, 0, 0},                 // 31 flame
    {0, 0, MOB_FORCE_FIELD | MOB_NO_XP, 0, 0, 0},                 // 32 boss shot
    {1, 0, MOB_FORCE_FIELD | MOB_NO_XP, 0, 0, 0},                 // 33 boss block
    {0, 0, MOB_PICKUP | MOB_NO_XP, 0, 0, 0},                      // 34 weapon pickup
    {0, 0, MOB_FORCE_FIELD | MOB_NO_XP, 0, 0, 0},                 // 35 ground fire
    {54, 0, MOB_NO_XP, 0, 0, 0},                                  // 36 friend box
    {8, 0, MOB_NO_XP, 0, 0, 2},                                   // 37 barrel
    {1, 0, MOB_NO_XP, 0, 0, 0},                                   // 38 fake platform
};
