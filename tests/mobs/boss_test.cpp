// The boss: dormant once its card is owned, the intro, the attack patterns of the variants, the
// frenzy, the defeat with its debris and container, and the final boss's shield and fans.

#include "tests/mobs/mobs_test_support.h"

namespace {

class BossTest : public MobTest {
protected:
    t_mob* boss = nullptr;

    void startBoss(int roomItem)
    {
        currentRoom.itemId = roomItem;
        boss = mobs.spawn(MOB_BOSS, 100, 40, 0);
        ASSERT_NE(boss, nullptr);
        H().x = 100;
        H().y = 104;
    }
    // Runs frames until the boss reaches a state (at most n frames); false when it never did.
    bool runUntil(int state, int n = 2000)
    {
        for (int i = 0; i < n; i++) {
            if (boss->state == state)
                return true;
            frame();
        }
        return boss->state == state;
    }
};

TEST_F(BossTest, ZoneBossWhoseCardIsOwnedStaysDormant)
{
    H().items[13] = 1;
    startBoss(13);
    shoot(110, 60);
    frames(100);
    EXPECT_EQ(boss->state, 0);
    EXPECT_EQ(boss->health, 64);
    EXPECT_EQ(spriteRecorder.spriteCount, 0);
    EXPECT_EQ(soundManager.track, 0);
    EXPECT_EQ(W().shots[0].life, 1);
    EXPECT_EQ(W().bossBar, -1);
}

TEST_F(BossTest, IntroThenVariantOneAlternatesLaserHoldsAndBullets)
{
    startBoss(13);
    game.runTime = 500;
    ASSERT_TRUE(runUntil(3));
    EXPECT_EQ(bossFightStart, 500);
    ASSERT_EQ(countOf(MOB_DOOR), 1);
    EXPECT_EQ(find(MOB_DOOR)->x, 16);
    // Four beeps 0.75 s apart, then the boss music.
    int beeps = 0;
    for (int i = 0; i < 400 && boss->state < 8; i++) {
        frame();
        beeps += played(16);
    }
    EXPECT_EQ(beeps, 4);
    EXPECT_EQ(soundManager.track, MUSIC_BOSS);
    ASSERT_TRUE(runUntil(9, 5));
    EXPECT_EQ(boss->y, 200);
    ASSERT_TRUE(runUntil(100));
    EXPECT_EQ(boss->y, 80);
    EXPECT_TRUE(drew(&bankBoss, 0));
    EXPECT_EQ(W().bossBar, 15);
    EXPECT_TRUE(bossFightTimeShown);

    // Laser holds at 80 and 112 in turn, then 12 bullets.
    std::vector<float> holds;
    for (int i = 0; i < 3000 && boss->state == 100; i++) {
        const float target = bossTargetY;
        frame();
        if (bossTargetY != target)
            holds.push_back(target);
    }
    ASSERT_EQ(boss->state, 110);
    ASSERT_GE(holds.size(), 3u);
    ASSERT_LE(holds.size(), 6u);
    for (size_t i = 0; i < holds.size(); i++)
        EXPECT_EQ(holds[i], i % 2 ? 112 : 80);
    int bullets = 0;
    for (int i = 0; i < 3000 && boss->state == 110; i++) {
        const int before = countOf(MOB_BULLET);
        frame();
        bullets += countOf(MOB_BULLET) > before;
    }
    EXPECT_EQ(bullets, 12);
    EXPECT_EQ(boss->state, 100);
}

// Variant 2 at full strength: in 200 two beams from its front, off between 0.25 and 0.75 s of each
// second; in 201 both beams while the glide target moves 10 px/s up or down to 36 or 100, where
// it holds for a second.
TEST_F(BossTest, VariantTwoSweepsItsTwinBeamsBetweenRows)
{
    startBoss(14);
    ASSERT_TRUE(runUntil(200));
    EXPECT_EQ(boss->y, 80);
    EXPECT_NEAR(boss->timer, 0.26f, 1e-6);
    auto beamsAt = [this](float x, float y) {
        // The beams start on whole pixels.
        const bool upper = drewAt(&bankMisc, 153, x - 8, y + 6, 1) || drewAt(&bankMisc, 155, x - 8, y + 6, 1);
        const bool lower = drewAt(&bankMisc, 153, x - 8, y + 46, 1) || drewAt(&bankMisc, 155, x - 8, y + 46, 1);
        EXPECT_EQ(upper, lower) << "the beams come in pairs";
        return upper && lower;
    };

    int sweepsDown = 0, sweepsUp = 0;
    for (int round = 0; round < 4; round++) {
        SCOPED_TRACE(round);
        // State 200: the boss stands; the beams follow its timer.
        int frames200 = 0;
        while (boss->state == 200 && frames200 < 200) {
            const float y = boss->y;
            frame();
            frames200++;
            if (boss->state != 200)
                break;
            EXPECT_EQ(beamsAt(boss->x, boss->y), boss->timer < 0.25f || boss->timer > 0.75f) << "at " << boss->timer;
            EXPECT_EQ(boss->y, y);
        }
        ASSERT_EQ(boss->state, 201);
        EXPECT_NEAR(frames200 * dt, round == 0 ? 0.74f : 1.0f, 2 * dt);
        const int down = boss->dir == 1;
        EXPECT_EQ(down, boss->y > 80 ? 0 : 1);
        const float end = down ? 100 : 36;
        sweepsDown += down;
        sweepsUp += !down;

        // State 201: both beams every frame; the target walks to the end row and holds there.
        int held = 0;
        for (int i = 0; i < 1000 && boss->state == 201; i++) {
            const float target = bossTargetY;
            frame();
            if (boss->state != 201)
                break;
            EXPECT_TRUE(beamsAt(boss->x, boss->y)) << "frame " << i;
            if (target != end) {
                EXPECT_NEAR(std::fabs(bossTargetY - target), std::min(10 * dt, std::fabs(end - target)), 1e-4f);
            } else {
                held++;
            }
        }
        ASSERT_EQ(boss->state, 200);
        EXPECT_EQ(bossTargetY, end);
        EXPECT_NEAR(boss->y, end, 0.5f);
        EXPECT_NEAR(held * dt, 1.0f, 2 * dt);
    }
    EXPECT_EQ(sweepsDown, 2);
    EXPECT_EQ(sweepsUp, 2);
}

// A hero in a beam's line is hurt by 2 and loses PERFECT 2.
TEST_F(BossTest, VariantTwoBeamsMarkTheHeroHit)
{
    startBoss(14);
    ASSERT_TRUE(runUntil(201));
    H().x = 40;
    H().y = boss->y + 6 - 4;
    H().hurtTimer = 0;
    frame();
    ASSERT_EQ(H().hurts.size(), 1u);
    EXPECT_EQ(H().hurts[0].damage, 2);
    EXPECT_TRUE(H().stateFlags & 0x8);
}

TEST_F(BossTest, FrenzyRunsTheTimersFaster)
{
    struct Case {
        int item, health;
        float factor;
    };
    // At half health variant 1 runs 1.25 times faster and variant 2 twice as fast.
    const Case cases[] = {{13, 64, 1}, {13, 32, 1.25f}, {14, 32, 2}, {14, 2, 2.9375f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item * 1000 + c.health);
        mobs.clear();
        bossMaxHealth = 0;
        startBoss(c.item);
        frame();  // the full health is taken in state 0
        ASSERT_EQ(bossMaxHealth, 64);
        boss->health = c.health;
        boss->state = 7;
        boss->timer = 0;
        frame();
        EXPECT_NEAR(boss->timer, dt * c.factor, 1e-6);
        EXPECT_EQ(dt, 0.02f);  // the frame time is given back
        EXPECT_EQ(W().bossBar, c.health * 15 / 64);
    }
}

TEST_F(BossTest, DefeatSinksDropsTheContainerAndEnds)
{
    startBoss(13);
    ASSERT_TRUE(runUntil(100));
    mobs.spawn(10, 40, 104, 0);
    mobs.spawn(MOB_CUBE, 60, 104, 0);
    game.runTime = 500 + 3000;  // a 30-second fight
    W().failed = {21};
    boss->health = 1;
    shoot(boss->x + 4, boss->y + 20);
    frame();
    EXPECT_EQ(boss->state, BOSS_DEFEATED);
    EXPECT_EQ(boss->health, 1);
    frame();
    EXPECT_EQ(boss->state, 21);
    EXPECT_EQ(countOf(10), 0);
    EXPECT_EQ(countOf(MOB_DOOR), 1);  // doors stay
    EXPECT_EQ(W().unlocked, (std::vector<int>{10, 13}));
    EXPECT_EQ(W().bossBar, 0);
    ASSERT_TRUE(runUntil(24, 5000));
    t_mob* container = find(MOB_ITEM_CONTAINER);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->y, 136);
    EXPECT_EQ(int(container->x) % 8, 0);
    // The container gives the card; once it is owned the boss leaves the list.
    H().items[13] = 1;
    frames(10);
    EXPECT_EQ(countOf(MOB_BOSS), 0);
    EXPECT_EQ(soundManager.track, 6);
}

TEST_F(BossTest, BossRushNeedsAFightTimeAboveZero)
{
    for (int fightTime : {0, 1, 3999, 4000}) {
        SCOPED_TRACE(fightTime);
        mobs.clear();
        W().unlocked.clear();
        startBoss(14);
        boss->state = BOSS_DEFEATED;
        bossFightTime = fightTime;
        frame();
        const bool rush = std::find(W().unlocked.begin(), W().unlocked.end(), 10) != W().unlocked.end();
        EXPECT_EQ(rush, fightTime >= 1 && fightTime <= 3999);
    }
}

TEST_F(BossTest, ZoneThreeDashesAlongTheEdges)
{
    startBoss(15);
    ASSERT_TRUE(runUntil(300, 3000));
    for (int dash = 0; dash < 8; dash++) {
        const float x0 = boss->x, y0 = boss->y;
        ASSERT_TRUE(runUntil(301, 200));
        ASSERT_TRUE(runUntil(300, 400));
        EXPECT_TRUE(boss->x == x0 || boss->y == y0) << "from " << x0 << "," << y0;
    }
}

TEST_F(BossTest, FinalBossShieldNeedsAtomicPower)
{
    paintTestRoom(15, 0);
    enter(15, 0);
    startBoss(1);
    EXPECT_EQ(boss->health, 512);
    // Shots into the shield are swallowed; without ATOMIC POWER the boss never wakes.
    for (int i = 0; i < 50; i++) {
        W().shots.clear();
        shoot(174 - 16, 64 + 20);
        frame();
        EXPECT_EQ(W().shots[0].life, 0);
    }
    EXPECT_EQ(boss->state, 0);
    EXPECT_EQ(bossShieldLevel, 64);
    EXPECT_TRUE(drew(&bankBoss, 4));
    EXPECT_TRUE(drew(&bankBoss, 5));
    EXPECT_TRUE(drew(&bankBoss, 3));
    // The hero is kept out of the boss's corner.
    H().x = 200;
    H().y = 60;
    frame();
    EXPECT_EQ(H().x, 128);

    H().items[21] = 1;
    H().items[23] = 1;
    W().shots.clear();
    shoot(174 - 16, 64 + 20);
    frame();
    EXPECT_EQ(boss->state, 1);
    ASSERT_TRUE(runUntil(400, 3000));
    EXPECT_EQ(boss->x, 174);
    // Two points a shot with TWIN SHOT.
    const int level = bossShieldLevel;
    W().shots.clear();
    shoot(174 - 16, 64 + 20);
    frame();
    EXPECT_EQ(bossShieldLevel, level - 2);
}

TEST_F(BossTest, FinalBossFansLeaveTwoNeighbouringRowsOpen)
{
    const char* const hall[6] = {
        "################", "#..............#", "#..............#",
        "#..............#", "#______________#", "################",
    };
    paint(15, 0, hall);
    enter(15, 0);
    startBoss(1);
    H().items[21] = 1;
    boss->state = 400;
    boss->health = 400;  // below 90 %: no cubes survive
    bossMaxHealth = 512;
    bossShieldLevel = 0;
    frame();  // the final boss holds its place
    int previousGap = -1;
    for (int burst = 0; burst < 6; burst++) {
        // A hit on the hull starts a burst of three fans; the first leaves at once.
        mobs.count = 1;
        W().shots.clear();
        shoot(boss->x + 4, boss->y + 4);
        frame();
        ASSERT_EQ(boss->burstCount, 2) << burst;
        EXPECT_NE(boss->gapRow, previousGap);
        previousGap = boss->gapRow;
        std::vector<int> rows;
        int chunks = 0;
        for (int i = 0; i < mobs.count; i++) {
            const t_mob& m = mobs.list[i];
            if (m.type == MOB_BOSS_SHOT && m.vy == 0)
                rows.push_back(int(m.y));
            chunks += m.type == MOB_BOSS_BLOCK;
        }
        EXPECT_EQ(rows.size(), 4u);
        EXPECT_EQ(chunks, 1);
        const int Y = int(boss->y + 32);
        for (int r = 0; r < 6; r++) {
            const bool open = r == boss->gapRow || r == boss->gapRow + 1;
            const bool present = std::find(rows.begin(), rows.end(), Y + 16 - 8 * r) != rows.end();
            EXPECT_NE(open, present) << "row " << r;
        }
        boss->burstCount = 0;
        boss->burstTimer = 0;
    }
    // Below 90 % the room keeps no cubes.
    mobs.count = 1;
    currentRoom.roomRules = 0;
    ASSERT_NE(mobs.spawn(MOB_CUBE, 40, 104, 0), nullptr);
    frame();
    EXPECT_EQ(countOf(MOB_CUBE), 0);
}

TEST_F(BossTest, FinalBossEndsTheGame)
{
    paintTestRoom(15, 0);
    enter(15, 0);
    startBoss(1);
    boss->state = BOSS_DEFEATED;
    frame();
    EXPECT_EQ(W().unlocked.front(), 5);
    EXPECT_EQ(playClockOn, 0);
    EXPECT_EQ(runClockOn, 0);
    ASSERT_TRUE(runUntil(28, 400));
    int n = 0;
    while (!W().endingStarted && n < 1000) {
        frame();
        n++;
    }
    EXPECT_NEAR(n, 5 / dt, 2);
    EXPECT_EQ(H().frozen, 1);
}

TEST_F(BossTest, EditorHoldsTheBoss)
{
    startBoss(13);
    W().editorOpen = 1;
    W().editorPlayTab = 1;
    frames(20);
    EXPECT_EQ(boss->state, 0);
}

} // namespace
