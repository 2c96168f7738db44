#pragma once
// Shared by the actor tests: a world map painted from text rows, the actors' world links, a misc
// bank of tiny images over the recording GL backend, a fixed frame clock, and recorders for the
// links that lead to parts of the game not present here.

#include "engine/platform/input.h"
#include "engine/platform/timer.h"
#include "engine/util/tools.h"
#include "game/actors/actor_links.h"
#include "game/actors/effects.h"
#include "game/actors/hud.h"
#include "game/actors/player.h"
#include "game/actors/shots.h"
#include "game/core/actions.h"
#include "game/core/game.h"
#include "game/core/settings.h"
#include "game/core/text.h"
#include "game/world/map.h"
#include "game/world/room.h"
#include "game/world/world_links.h"
#include "tests/game/game_test_support.h"

#include <string>
#include <vector>

// What the links were asked, in order.
struct LinkLog {
    std::vector<std::string> calls;
    std::vector<int> achievements;
    std::vector<int> failedAchievements;
    int editorActive = 0, editorTab = 0, customMap = 0;
    int homingTarget = 0;
    float targetX = 0, targetY = 0;
    struct Laser {
        int x, y, direction, tick;
    };
    std::vector<Laser> lasers;

    static LinkLog& get()
    {
        static LinkLog log;
        return log;
    }
    int count(const std::string& name) const
    {
        int n = 0;
        for (auto& c : calls)
            n += c == name;
        return n;
    }
    bool unlocked(int a) const
    {
        for (int x : achievements)
            if (x == a)
                return true;
        return false;
    }
};

class ActorTest : public DrawingTest {
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        makeTestBank(bankCharacters, 8, 2, 2);
        spriteRecorder.registerIdb(&bankCharacters);
        // Rooms build their sprites from the tileset and fire banks.
        makeTestBank(bankFire, 2, 2, 2);
        for (t_idb& b : bankBackgrounds)
            makeTestBank(b, 12, 2, 2);
        LinkLog::get() = LinkLog{};
        worldMap.clear();
        worldLinks = {};
        actorLinks = {};
        connectActorLinks();
        actorLinks.openGameOver = [] { LinkLog::get().calls.push_back("gameOver"); };
        actorLinks.openInventory = [] { LinkLog::get().calls.push_back("inventory"); };
        actorLinks.openShop = [] { LinkLog::get().calls.push_back("shop"); };
        actorLinks.startEnding = [] { LinkLog::get().calls.push_back("ending"); };
        actorLinks.customMap = [] { return LinkLog::get().customMap; };
        actorLinks.editorActive = [] { return LinkLog::get().editorActive; };
        actorLinks.editorTab = [] { return LinkLog::get().editorTab; };
        actorLinks.unlockAchievement = [](int a) { LinkLog::get().achievements.push_back(a); };
        actorLinks.achievementFailed = [](int a) {
            for (int f : LinkLog::get().failedAchievements)
                if (f == a)
                    return 1;
            return 0;
        };
        actorLinks.clearMobs = [] { LinkLog::get().calls.push_back("clearMobs"); };
        actorLinks.homingTarget = [](float* x, float* y) {
            *x = LinkLog::get().targetX;
            *y = LinkLog::get().targetY;
            return LinkLog::get().homingTarget;
        };
        actorLinks.traceHeroLaser = [](int x, int y, int d, int tick) { LinkLog::get().lasers.push_back({x, y, d, tick}); };
        actions = t_actions{};
        inputState = t_inputState{};
        heroFrozen = noKnockback = extraHintShown = darkHintShown = trapHintShown = forceFieldHits = 0;
        laserTickTimer = 0;
        customHeroSkin = 0;
        language = 0;
        hud.reset();
        effects.clear();
        shots.clear();
    }
    void TearDown() override
    {
        worldLinks = {};
        actorLinks = {};
        releaseTestBank(bankCharacters);
        releaseTestBank(bankFire);
        for (t_idb& b : bankBackgrounds)
            releaseTestBank(b);
        DrawingTest::TearDown();
    }

    // Writes a room's 16 x 6 blocks from text rows: '#' rock, '.' air, '_' floor, 'F' fire,
    // 'S' shop, 'H' ladder, 'L' ladder foot, 'T' ladder top.
    static void paint(int rx, int ry, const char* const rows[6])
    {
        for (int r = 0; r < 6; r++)
            for (int c = 0; c < 16; c++) {
                const char ch = rows[r][c];
                const int code = ch == '#' ? 0 : ch == '.' ? 2 : ch == '_' ? 1 : ch == 'F' ? 3 : ch == 'S' ? 7
                               : ch == 'H' ? 9 : ch == 'L' ? 8 : ch == 'T' ? 10 : 1;
                worldMap.block(rx * 16 + c, ry * 6 + r) = uint8_t(code);
            }
    }
    static void enter(int rx, int ry)
    {
        currentRoom.roomX = rx;
        currentRoom.roomY = ry;
        currentRoom.enter();
    }
    // A new hero standing at (x, y) of the current room.
    static void placeHero(float x, float y)
    {
        worldMap.start[2] = uint8_t(x);
        worldMap.start[3] = uint8_t(y);
        player.reset();
        player.x = x;
        player.y = y;
    }
    // One play frame of the hero: the actions are those given for this frame.
    void heroFrame(const t_actions& a = {})
    {
        nextFrame();
        actions = a;
        player.update();
    }
    int recordedCountOf(int image) const
    {
        int n = 0;
        for (const Drawn& d : drawnSprites())
            n += d.image == image;
        return n;
    }
};

inline t_actions held(int right, int left)
{
    t_actions a{};
    a.rightHeld = right;
    a.leftHeld = left;
    return a;
}
