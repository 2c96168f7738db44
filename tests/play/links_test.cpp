// The link tables wired to the real parts: the mobs see the hero's real shots and hurt the real
// hero, the hero's homing shots and laser reach the real mobs, and the world reaches the editor.

#include "game/actors/achievements.h"
#include "game/editor/editor_links.h"
#include "game/troll/troll_link.h"
#include "game/troll/troll_packet.h"
#include "game/ui/menu_links.h"
#include "tests/play/play_test_support.h"

#include <vector>

using LinksTest = PlayTest;

// Entering a room unlocks its achievements: SECRET in any room of the bottom row of the story
// map, PACIFIST at boss zone 1's door unless the run has already spoilt it.
TEST_F(LinksTest, EnteringRoomsUnlocksSecretAndPacifist)
{
    if (gaming.achievementCount == 0)
        achievements.registerAll();
    struct Case {
        int roomX, roomY, custom, stateFlags;
        int secret, pacifist;
    } cases[] = {
        {5, 7, 0, 0, 1, 0},
        {0, 7, 0, RUN_KILLED_ENEMY, 1, 0},
        {5, 7, 1, 0, 0, 0},  // a custom map earns nothing
        {5, 6, 0, 0, 0, 0},
        {2, 4, 0, 0, 0, 1},
        {2, 4, 0, RUN_KILLED_ENEMY, 0, 0},
        {2, 4, 0, RUN_HIT_BY_ENEMY, 0, 0},
        {2, 4, 0, RUN_SAVED, 0, 0},
        {2, 4, 0, RUN_DIED, 0, 1},
        {3, 4, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "room " << c.roomX << "," << c.roomY << " custom " << c.custom
                                          << " flags " << c.stateFlags);
        gaming.achievementFlags[0] = gaming.achievementFlags[12] = 0;
        customMap = c.custom;
        player.stateFlags = c.stateFlags;
        currentRoom.roomX = c.roomX;
        currentRoom.roomY = c.roomY;
        currentRoom.enter();
        EXPECT_EQ(gaming.achievementFlags[0], c.secret);
        EXPECT_EQ(gaming.achievementFlags[12], c.pacifist);
    }
    customMap = 0;
    player.stateFlags = 0;
    gaming.achievementFlags[0] = gaming.achievementFlags[12] = 0;
}

TEST_F(LinksTest, HeroShotDamagesAMobAndEndsThere)
{
    t_mob* m = mobs.spawn(4, 100, 48, 0);  // a breakable block
    ASSERT_NE(m, nullptr);
    const int health = m->health;
    ASSERT_NE(shots.spawn(104, 56, 1, SHOT_MAIN), nullptr);
    mobs.update();
    ASSERT_EQ(mobs.count, 1);
    EXPECT_EQ(mobs.list[0].health, health - 1);
    EXPECT_EQ(shots.list[0].life, 0);
    int puffs = 0;
    for (int i = 0; i < EFFECT_SLOTS; i++)
        puffs += effects.type[i] != EFFECT_FREE;
    EXPECT_GT(puffs, 0);
}

TEST_F(LinksTest, EnemyTouchingTheHeroHurtsHimOnce)
{
    player.x = 100;
    player.y = 48;
    const int hp = player.hp;
    ASSERT_NE(mobs.spawn(10, 100, 48, 0), nullptr);  // a crawler on the hero
    mobs.update();
    EXPECT_LT(player.hp, hp);
    EXPECT_GT(player.hurtTimer, 0);
    const int after = player.hp;
    mobs.update();
    EXPECT_EQ(player.hp, after);  // still hurt: no second hit
}

// A homing shot steers to the first enemy of the list that gives experience, else to the first
// enemy; it aims 4 px into the mob (whole pixels), 24 px more for the boss. Neither distance nor
// breakable blocks decide.
TEST_F(LinksTest, HomingShotsAimAtTheFirstEnemyGivingExperience)
{
    struct Mob {
        int type;
        float x, y;
        int health = -1;  // -1: as spawned
    };
    struct Case {
        const char* what;
        std::vector<Mob> mobs;
        int found;
        float x, y;
    } cases[] = {
        {"no mobs", {}, 0, 0, 0},
        {"no enemy", {{1, 40, 48}, {22, 60, 48}, {2, 80, 48}}, 0, 0, 0},
        {"first of two, not the nearer", {{10, 200.7f, 48.6f}, {10, 40, 48}}, 1, 204, 52},
        {"a block only when nothing else", {{4, 40, 48}, {14, 60, 48}}, 1, 44, 52},
        {"a block before an enemy", {{4, 40, 48}, {6, 180.2f, 100.9f}}, 1, 184, 104},
        {"the cube and the bullet are skipped", {{1, 36, 48}, {2, 50, 60}, {23, 120, 56}}, 1, 124, 60},
        {"the boss", {{14, 40, 48}, {19, 100, 40}}, 1, 128, 68},
        {"a dying enemy is still in the list", {{10, 60, 48, 0}, {6, 100, 48}}, 1, 64, 52},
    };
    player.x = 32;
    player.y = 48;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mobs.clear();
        for (const Mob& m : c.mobs) {
            t_mob* spawned = mobs.spawn(m.type, int(m.x), int(m.y), 0);
            ASSERT_NE(spawned, nullptr);
            spawned->x = m.x;
            spawned->y = m.y;
            if (m.health >= 0)
                spawned->health = m.health;
        }
        float x = -1, y = -1;
        ASSERT_EQ(actorLinks.homingTarget(&x, &y), c.found);
        if (c.found) {
            EXPECT_FLOAT_EQ(x, c.x);
            EXPECT_FLOAT_EQ(y, c.y);
        }
    }
}

TEST_F(LinksTest, RoomClearsEmptyTheMobs)
{
    mobs.spawn(10, 200, 48, 0);
    mobs.spawn(10, 60, 48, 0);
    ASSERT_EQ(mobs.count, 2);
    worldLinks.clearShotsMobsEffects();
    EXPECT_EQ(mobs.count, 0);
}

TEST_F(LinksTest, EditorLinksMoveTheHeroAndGiveItems)
{
    editorLinks.placeHero(80, 32);
    float x = 0, y = 0;
    editorLinks.heroPosition(&x, &y);
    EXPECT_FLOAT_EQ(x, 80);
    EXPECT_FLOAT_EQ(y, 32);
    editorLinks.setPlayerItemFlag(ITEM_MAP - 1, 1);
    EXPECT_TRUE(player.hasItem(ITEM_MAP - 1));
    editorLinks.setPlayerItemFlag(ITEM_MAP - 1, 0);
    EXPECT_FALSE(player.hasItem(ITEM_MAP - 1));
    editorLinks.setPlayerItemFlag(40, 1);  // outside the flags: ignored
    killedMobs.add(1, 2, 3, 4);
    editorLinks.clearKilledMobs();
    EXPECT_EQ(killedMobs.countAt(3, 4, 1, 2), 0);
}

// A friend's troll actions land on the real mob list: cursed bullets aimed at the hero carry the
// troller's name, and a "healthier mob" action reaches the mob under the cross.
TEST_F(LinksTest, TrollActionsReachTheRealMobs)
{
    player.x = 40;
    player.y = 48;
    unsigned char action[TROLL_ACTION_BYTES];
    writeTrollAction(40, 100, TROLL_BLIND, "ANNA", action);
    troll.applyAction(action, TROLL_ACTION_BYTES, 1);
    ASSERT_EQ(mobs.count, 1);
    EXPECT_EQ(mobs.list[0].type, TROLL_MOB_BULLET);
    EXPECT_EQ(mobs.list[0].dir, 2);
    EXPECT_EQ(mobs.list[0].vx, -140.0f);  // from the far (right) side towards the hero
    EXPECT_STREQ(mobs.list[0].killerName, "ANNA");

    t_mob* block = mobs.spawn(4, 100, 48, 0);
    ASSERT_NE(block, nullptr);
    const int health = block->health;
    writeTrollAction(104, 56, TROLL_HEALTHIER_MOB, "ANNA", action);
    troll.applyAction(action, TROLL_ACTION_BYTES, 1);
    EXPECT_EQ(mobs.list[1].health, health + 4);
}

// An achievement earned in the story flashes the HUD's banner once; on a custom map or in the
// editor nothing is unlocked.
TEST_F(LinksTest, AchievementsUnlockOnlyInTheStoryAndAnnounceANewUnlock)
{
    if (gaming.achievementCount == 0)
        achievements.registerAll();
    gaming.achievementFlags[3] = gaming.achievementFlags[4] = gaming.achievementFlags[5] = 0;
    customMap = 1;
    achievements.unlock(3);
    EXPECT_EQ(gaming.achievementFlags[3], 0);
    customMap = 0;
    editor.active = 1;
    achievements.unlock(4);
    EXPECT_EQ(gaming.achievementFlags[4], 0);
    editor.active = 0;

    achievements.unlock(5);
    EXPECT_EQ(gaming.achievementFlags[5], 1);
    EXPECT_FLOAT_EQ(hud.achievementFlashTimer, 3.0f);
    hud.achievementFlashTimer = 0;
    achievements.unlock(5);  // already unlocked: no second banner
    EXPECT_EQ(hud.achievementFlashTimer, 0.0f);
}
