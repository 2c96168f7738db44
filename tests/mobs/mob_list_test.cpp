// The mob list: spawning rules, the two behaviour passes, the removal pass with its drops,
// experience and killed ring, and room entry through the world's links.

#include "tests/mobs/mobs_test_support.h"

namespace {

using MobListTest = MobTest;

TEST_F(MobListTest, SpawnRefusals)
{
    struct Case {
        const char* what;
        int mapFlags, roomRules, type;
        float deathTimer;
        bool spawned;
    };
    const Case cases[] = {
        {"plain enemy", 0, 0, 10, 0, true},
        {"cube on a map without cube drops", MAP_NO_CUBE_DROPS, 0, MOB_CUBE, 0, false},
        {"weapon on a map without weapon drops", MAP_NO_WEAPON_DROPS, 0, MOB_WEAPON_PICKUP, 0, false},
        {"cube where weapons are off", MAP_NO_WEAPON_DROPS, 0, MOB_CUBE, 0, true},
        {"pickup in a room without pickups", 0, ROOM_RULE_NO_PICKUPS, MOB_ROOM_ITEM, 0, false},
        {"enemy in a room without pickups", 0, ROOM_RULE_NO_PICKUPS, 10, 0, true},
        {"anything while the hero dies", 0, 0, 10, 1.5f, false},
        {"type past the table", 0, 0, 39, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mobs.clear();
        worldMap.flags = c.mapFlags;
        currentRoom.roomRules = c.roomRules;
        H().deathTimer = c.deathTimer;
        t_mob* m = mobs.spawn(c.type, 40, 40, 0);
        EXPECT_EQ(m != nullptr, c.spawned);
        EXPECT_EQ(mobs.count, c.spawned ? 1 : 0);
    }
}

TEST_F(MobListTest, SpawnFillsTheEntryByItsTypeRow)
{
    struct Case {
        int type, x, y, remember;
        float wantY;
        int health, spawnX;
    };
    const Case cases[] = {
        {10, 48, 40, 1, 40, 4, 48},  // remembered, table health
        {9, 48, 40, 1, 32, 2, 48},   // gunner spawns 8 higher
        {13, 48, 40, 0, 48, 1, 0},   // mine 8 lower; health 0 becomes 1
        {1, 0, 40, 1, 40, 1, 0},     // at x 0 a remembered spawn reads as not remembered
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        mobs.clear();
        t_mob* m = mobs.spawn(c.type, c.x, c.y, c.remember);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->y, c.wantY);
        EXPECT_EQ(m->health, c.health);
        EXPECT_EQ(m->spawnX, c.spawnX);
        EXPECT_EQ(m->dir, 1);
        EXPECT_EQ(m->killerName[0], 0);
    }
    // A full list refuses and changes nothing.
    mobs.clear();
    for (int i = 0; i < MOBS_MAX; i++)
        ASSERT_NE(mobs.spawn(38, i, 40, 0), nullptr);
    EXPECT_EQ(mobs.spawn(10, 40, 40, 0), nullptr);
    EXPECT_EQ(mobs.count, MOBS_MAX);
}

TEST_F(MobListTest, BossHealthByRoom)
{
    const int rooms[][3] = {{0, 2, 128}, {15, 0, 512}, {1, 1, 64}};
    for (const auto& r : rooms) {
        currentRoom.roomX = r[0];
        currentRoom.roomY = r[1];
        mobs.clear();
        EXPECT_EQ(mobs.spawn(MOB_BOSS, 100, 40, 0)->health, r[2]);
    }
}

TEST_F(MobListTest, BlockingMobsOwnTheirCellsWhileTheyLive)
{
    ASSERT_EQ(currentRoom.getCell(10, 5), 0);
    t_mob* block = mobs.spawn(4, 80, 40, 1);
    ASSERT_NE(block, nullptr);
    for (int c = 10; c <= 11; c++)
        for (int r = 5; r <= 6; r++)
            EXPECT_EQ(currentRoom.getCell(c, r), 1);
    block->health = 0;
    frame();
    EXPECT_EQ(currentRoom.getCell(10, 5), 0);
    EXPECT_EQ(currentRoom.getCell(11, 6), 0);
    EXPECT_EQ(countOf(4), 0);
}

TEST_F(MobListTest, RemovalPassBurstsDropsGivesXpAndRemembers)
{
    // Two neighbours dying in one frame both go, both drop and both count.
    t_mob* a = mobs.spawn(7, 40, 40, 1);   // rocket soldier: one sure cube, xp, a kill
    t_mob* b = mobs.spawn(30, 80, 40, 1);  // turret: four cubes
    mobs.spawn(38, 120, 40, 0);            // survivor
    ASSERT_TRUE(a && b);
    a->health = 0;
    b->health = -3;
    frame();
    EXPECT_EQ(countOf(7), 0);
    EXPECT_EQ(countOf(30), 0);
    EXPECT_EQ(countOf(38), 1);
    // The rocket soldier may drop its rocket instead of the cube.
    const int rockets = countOf(MOB_WEAPON_PICKUP);
    EXPECT_EQ(countOf(MOB_CUBE), 4 + (rockets ? 0 : 1));
    EXPECT_EQ(H().xp, 2);
    EXPECT_TRUE(H().stateFlags & 0x20);
    int bursts = 0;
    for (const Effect& e : W().effects)
        bursts += e.type == 9;
    EXPECT_EQ(bursts, 2);
    EXPECT_TRUE(played(1));
    EXPECT_EQ(killedMobs.countAt(1, 1, 40, 40), 1);
    EXPECT_EQ(killedMobs.countAt(1, 1, 80, 40), 1);
    EXPECT_EQ(killedMobs.next, 2);
}

TEST_F(MobListTest, QuietDeathsAndMobsWithoutExperience)
{
    for (int type : {MOB_CUBE, MOB_BULLET, MOB_ROOM_ITEM, MOB_FLAME})
        mobs.spawn(type, 40, 40, 0)->health = 0;
    t_mob* block = mobs.spawn(14, 80, 40, 0);  // cube block: no xp, no kill, four cubes
    block->health = 0;
    frame();
    int bursts = 0;
    for (const Effect& e : W().effects)
        bursts += e.type == 9;
    EXPECT_EQ(bursts, 1);
    EXPECT_EQ(H().xp, 0);
    EXPECT_FALSE(H().stateFlags & 0x20);
    EXPECT_EQ(countOf(MOB_CUBE), 4);
}

TEST_F(MobListTest, ItemContainerLeavesTheRoomItemUntilOwned)
{
    currentRoom.itemId = 5;
    mobs.spawn(MOB_ITEM_CONTAINER, 40, 40, 1)->health = 0;
    frame();
    EXPECT_EQ(countOf(MOB_ROOM_ITEM), 1);
    mobs.clear();
    H().items[5] = 1;
    mobs.spawn(MOB_ITEM_CONTAINER, 40, 40, 1)->health = 0;
    frame();
    EXPECT_EQ(countOf(MOB_ROOM_ITEM), 0);
}

TEST_F(MobListTest, CloverMakesEveryOtherChanceDropSure)
{
    // Crawlers (chance rule, no weapon) killed one at a time: with the clover the first, third,
    // fifth kill and so on always drop.
    H().items[24] = 1;
    cloverCounter = 0;
    for (int i = 0; i < 20; i++) {
        mobs.clear();
        mobs.spawn(10, 40, 40, 0)->health = 0;
        frame();
        if (i % 2 == 0) {
            EXPECT_EQ(countOf(MOB_CUBE), 1) << "kill " << i;
        }
    }
    EXPECT_EQ(cloverCounter, 20);
    // Without it the chance is even: some kills drop nothing.
    H().items[24] = 0;
    int drops = 0;
    for (int i = 0; i < 40; i++) {
        mobs.clear();
        mobs.spawn(10, 40, 40, 0)->health = 0;
        frame();
        drops += countOf(MOB_CUBE);
    }
    EXPECT_GT(drops, 5);
    EXPECT_LT(drops, 35);
    EXPECT_EQ(cloverCounter, 20);
}

TEST_F(MobListTest, DropsNeedFreeCellsAndTheScreen)
{
    // A dead drone inside rock drops nothing.
    H().items[24] = 1;
    for (int i = 0; i < 10; i++) {
        mobs.clear();
        mobs.spawn(6, 0, 0, 0)->health = 0;
        frame();
        EXPECT_EQ(mobs.count, 0);
    }
}

TEST_F(MobListTest, KilledRingWrapsAfterEight)
{
    for (int i = 0; i < 10; i++)
        killedMobs.add(16 * i + 16, 40, 3, 4);
    EXPECT_EQ(killedMobs.next, 2);
    EXPECT_EQ(killedMobs.countAt(3, 4, 16, 40), 0);  // overwritten
    EXPECT_EQ(killedMobs.countAt(3, 4, 160, 40), 1);
    EXPECT_EQ(killedMobs.spawnX[1], 160);
    // A ring read from a damaged saved game starts over instead of writing past its end.
    killedMobs.next = 77;
    killedMobs.add(1, 2, 3, 4);
    EXPECT_EQ(killedMobs.spawnX[0], 1);
    EXPECT_EQ(killedMobs.next, 1);
    killedMobs.clear();
    EXPECT_EQ(killedMobs.countAt(3, 4, 160, 40), 0);
}

TEST_F(MobListTest, RoomEntrySpawnsThroughTheWorldAndSkipsKilledMobs)
{
    const char* const rows[6] = {
        "################",
        "#_g____________#",  // crawler at block (2, 1): type 10
        "#____a_________#",  // breakable block at (5, 2)
        "#______________#",
        "#______________#",
        "################",
    };
    paint(2, 3, rows);
    enter(2, 3);
    ASSERT_EQ(mobs.count, 2);
    EXPECT_EQ(mobs.list[0].type, 10);
    EXPECT_EQ(mobs.list[0].x, 32);
    EXPECT_EQ(mobs.list[0].y, 40);
    EXPECT_EQ(mobs.list[0].spawnX, 32);
    mobs.list[0].health = 0;
    frame();
    enter(2, 3);
    ASSERT_EQ(mobs.count, 1);
    EXPECT_EQ(mobs.list[0].type, 4);
}

TEST_F(MobListTest, PassesRunByTypeAndSpeedUpDoublesTheFrame)
{
    // A bullet fired in pass 1 (by a gunner) already moves in pass 2 of the same frame.
    H().x = 200;
    H().y = 40;
    t_mob* gunner = mobs.spawn(9, 40, 40, 0);
    gunner->timer = 1.34f;
    frame();
    t_mob* bullet = find(MOB_BULLET);
    ASSERT_NE(bullet, nullptr);
    EXPECT_GT(bullet->x, 48);

    // A crawler under a friend's speed-up walks twice as far.
    mobs.clear();
    t_mob* slow = mobs.spawn(10, 40, 40, 0);
    t_mob* fast = mobs.spawn(10, 120, 40, 0);
    fast->speedUpTimer = 5;
    frame();
    EXPECT_NEAR(slow->x - 40, 20 * dt, 1e-4);
    EXPECT_NEAR(fast->x - 120, 40 * dt, 1e-4);
    EXPECT_FLOAT_EQ(fast->speedUpTimer, 5 - dt);
    EXPECT_EQ(dt, 0.02f);
}

TEST_F(MobListTest, MobsTabOfTheEditorFreezesEverything)
{
    W().editorOpen = 1;
    W().editorMobsTab = 1;
    t_mob* crawler = mobs.spawn(10, 40, 40, 0);
    crawler->health = 0;
    frame();
    EXPECT_EQ(mobs.count, 1);
    EXPECT_EQ(spriteRecorder.spriteCount, 0);
}

} // namespace
