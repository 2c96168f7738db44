/*
 * Builds one shared FakeRoom behind trollLinks so tests can drive the troll link without a running
 * game. installFakeRoom resets the room and points each link entry at a lambda that reads or
 * changes it. Spawns, health changes, picker openings and achievement unlocks all land in the
 * room, where tests can check them. Tests call installFakeRoom before exercising the link and
 * removeFakeRoom afterwards.
 */
#pragma once
// A room of mobs and a hero behind the troll link's link table, recording what the link asks.

#include "game/troll/troll_links.h"

#include <string>
#include <vector>

// Field order matters, because spawnMob fills this by aggregate initialisation. Spawned mobs start
// with health 1 and speedUp 0, and killer holds the spawn name.
struct FakeMob {
    int type;
    float x, y;
    int health;
    int variant;
    float vx, vy;
    std::string killer;
    float speedUp;
};

struct FakeRoom {
    std::vector<FakeMob> mobs;
    float heroX = 100, heroY = 40;
    int hero = 1;
    int editor = 0;
    int tilesetEditor = 0;
    int spawnRoom = 128;  // spawns fail beyond this many mobs
    int bossStart = 64;
    std::vector<int> unlocked;
    int pickerOpened = 0;
};

inline FakeRoom& fakeRoom()
{
    static FakeRoom room;
    return room;
}

inline void installFakeRoom()
{
    // Assigning a fresh room first lets each install start from the defaults. The lambdas capture
    // nothing and reach the room only through fakeRoom().
    fakeRoom() = FakeRoom{};
    t_trollLinks& l = trollLinks;
    l.heroPosition = [](float* x, float* y) {
        *x = fakeRoom().heroX;
        *y = fakeRoom().heroY;
        return fakeRoom().hero;
    };
    l.spawnMob = [](int type, int x, int y, int variant, float vx, float vy, const char* name) {
        FakeRoom& r = fakeRoom();
        // With the default spawnRoom of 128, the 129th spawn returns -1. Any earlier spawn returns
        // the new mob's index.
        if (int(r.mobs.size()) >= r.spawnRoom)
            return -1;
        // strnlen stops at 16 bytes, so the stored name is at most 16 characters.
        r.mobs.push_back({type, float(x), float(y), 1, variant, vx, vy, std::string(name, strnlen(name, 16)), 0});
        return int(r.mobs.size()) - 1;
    };
    l.mobCount = [] { return int(fakeRoom().mobs.size()); };
    l.mobAt = [](int i, int* type, float* x, float* y) {
        // at() throws std::out_of_range for an index outside mobs.
        const FakeMob& m = fakeRoom().mobs.at(size_t(i));
        *type = m.type;
        *x = m.x;
        *y = m.y;
        return 1;
    };
    l.mobHealth = [](int i) { return fakeRoom().mobs.at(size_t(i)).health; };
    l.setMobHealth = [](int i, int h) { fakeRoom().mobs.at(size_t(i)).health = h; };
    l.setMobSpeedUp = [](int i, float s) { fakeRoom().mobs.at(size_t(i)).speedUp = s; };
    l.bossStartHealth = [] { return fakeRoom().bossStart; };
    l.editorActive = [] { return fakeRoom().editor; };
    l.tilesetEditorActive = [] { return fakeRoom().tilesetEditor; };
    l.openCharacterPicker = [] { fakeRoom().pickerOpened++; };
    l.unlockAchievement = [](int index) { fakeRoom().unlocked.push_back(index); };
}

// Puts back a default-constructed link table, dropping every lambda set above.
inline void removeFakeRoom() { trollLinks = t_trollLinks{}; }
