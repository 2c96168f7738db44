#pragma once
// The 24 hidden Twitch friends: where their boxes wait on the story map, which ones the player has
// found (kept in "twitch.dat"), and the gallery screen that shows them.

#include "game/persist/twitch_file.h"

#include <cstdint>

constexpr int TWITCH_FRIENDS = 24;
constexpr int FRIEND_BOX_MOB_TYPE = 36;
constexpr int ACHIEVEMENT_ALL_TWITCHERS = 9;
constexpr float REVEAL_SECONDS = 1.5f;

// Where a friend's box stands: its room and its position in room pixels.
struct t_friendSpot {
    int roomX, roomY;
    int x, y;
};
extern const t_friendSpot friendSpots[TWITCH_FRIENDS];

// Text k of a friend in the current language: 0 name, 1 handle, 2 description.
const char* twitchFriendText(int friendIndex, int k);

struct t_twitchFriends {
    int32_t cursorX;
    int32_t cursorY;
    int32_t returnScreen;
    int32_t twitchMode;
    uint8_t found[TWITCH_FOUND_SLOTS];
    float revealTimer;
    int32_t revealIndex;
    // twitch.dat was there at the last load but damaged: the collection started empty, and the
    // next save replaces the file.
    int32_t fileDamaged;

    void load();
    int save();
    void open();
    void update();
    void spawnInRoom();
    void collect(int friendIndex);

    // Friends found among the 24.
    int foundCount() const;
};

extern t_twitchFriends twitchFriends;
