// How mobs take shots and hurt the hero: the shot boxes, contact and box contact with the force
// field, the save test and the laser beam.

#include "tests/mobs/mobs_test_support.h"

namespace {

using MobDamageTest = MobTest;

TEST_F(MobDamageTest, ShotBoxesByShotType)
{
    struct Case {
        const char* what;
        float sx, sy;
        int type;
        float aux, speed;
        bool hits;
    };
    // The mob's box runs from (100, 100) to (116, 116), edges included.
    const Case cases[] = {
        {"main shot inside", 108, 108, 0, 0, 0, true},
        {"main shot on the far corner", 116, 116, 0, 0, 0, true},
        {"main shot just right", 116.5f, 108, 0, 0, 0, false},
        {"main shot above", 108, 99, 0, 0, 0, false},
        {"growing shot reaches up by its growth", 108, 80, 3, 1.5f, 0, true},
        {"growing shot too small", 108, 80, 3, 0.5f, 0, false},
        {"laser box reaches left by its width", 60, 108, 6, 0, 48, true},
        {"laser box too narrow", 60, 108, 6, 0, 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mobs.clear();
        W().shots.clear();
        t_mob* m = mobs.spawn(10, 100, 100, 0);
        shoot(c.sx, c.sy, c.type, 2, c.aux, c.speed);
        EXPECT_EQ(m->checkShots(), c.hits ? 1 : 0);
        EXPECT_EQ(m->health, c.hits ? 2 : 4);
        // Every shot but the laser's hit box is spent by its hit.
        EXPECT_EQ(W().shots[0].life, c.hits && c.type != 6 ? 0 : 1);
    }
}

TEST_F(MobDamageTest, HitMakesASparkAndASound)
{
    t_mob* m = mobs.spawn(10, 100, 100, 0);
    shoot(108, 108);
    shoot(108, 108);
    ASSERT_EQ(m->checkShots(), 1);
    EXPECT_EQ(W().shots[1].life, 1);  // one hit per call
    ASSERT_EQ(W().effects.size(), 1u);
    const Effect& e = W().effects[0];
    EXPECT_EQ(e.type, 1);
    EXPECT_GE(e.x, 104);
    EXPECT_LT(e.x, 112);
    EXPECT_GE(e.y, 105);
    EXPECT_LT(e.y, 111);
    EXPECT_TRUE(played(14));
}

TEST_F(MobDamageTest, BossTakesOneFromRingsAndIsHeldAtDefeat)
{
    struct Case {
        int roomItem, shotType, flag;
    };
    const Case cases[] = {
        {13, 0, 0x200}, {13, 1, 0}, {14, 0, 0x400}, {14, 6, 0}, {15, 0, 0x800}, {15, 2, 0}, {1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.roomItem * 10 + c.shotType);
        mobs.clear();
        W().shots.clear();
        H().stateFlags = 0;
        currentRoom.itemId = c.roomItem;
        t_mob* boss = mobs.spawn(MOB_BOSS, 100, 100, 0);
        boss->health = 3;
        shoot(108, 108, SHOT_RING, 2);
        boss->checkShots();
        EXPECT_EQ(boss->health, 2);
        shoot(108, 108, c.shotType, 8, 0, 20);
        W().shots[0].view.y = -100;  // the ring is out of the way
        boss->checkShots();
        EXPECT_EQ(boss->health, 1);
        EXPECT_EQ(boss->state, BOSS_DEFEATED);
        EXPECT_EQ(H().stateFlags, c.flag);
    }
}

TEST_F(MobDamageTest, ContactHurtsOnceAndTheKnifeCutsBack)
{
    t_mob* m = mobs.spawn(10, 100, 100, 0);
    std::strcpy(m->killerName, "BOB");
    H().x = 111.5f;
    H().y = 100;
    EXPECT_EQ(m->touchPlayer(), 1);
    ASSERT_EQ(H().hurts.size(), 1u);
    EXPECT_EQ(H().hurts[0].damage, 1);
    EXPECT_EQ(H().hurts[0].killer, "BOB");
    EXPECT_EQ(m->health, 4);
    // Still hurt: nothing.
    EXPECT_EQ(m->touchPlayer(), 0);
    H().hurtTimer = 0;
    H().items[8] = 1;
    EXPECT_EQ(m->touchPlayer(), 1);
    EXPECT_EQ(m->health, 3);
    // Out of reach (strict box), and with the editor open off its PLAY tab.
    H().hurtTimer = 0;
    H().x = 112;
    EXPECT_EQ(m->touchPlayer(), 0);
    H().x = 100;
    W().editorOpen = 1;
    EXPECT_EQ(m->touchPlayer(), 0);
    W().editorPlayTab = 1;
    EXPECT_EQ(m->touchPlayer(), 1);
}

TEST_F(MobDamageTest, BoxContactCursesAndTheForceFieldDeflectsEveryFourth)
{
    H().x = 100;
    H().y = 100;
    // Damage -1 blinds, -2 makes a kangaroo; neither hurts.
    t_mob* blind = mobs.spawn(MOB_BULLET, 102, 102, 0);
    EXPECT_EQ(blind->touchPlayerBox(4, 4, -1), 1);
    EXPECT_EQ(H().blindTimer, 10);
    EXPECT_EQ(blind->touchPlayerBox(4, 4, -2), 1);
    EXPECT_EQ(H().kangarooTimer, 20);
    EXPECT_TRUE(H().hurts.empty());
    EXPECT_EQ(H().forceFieldHits, 2);

    // With FORCE FIELD the contacts numbered 3, 7, 11 are turned away.
    H().items[19] = 1;
    H().forceFieldHits = 0;
    std::vector<int> deflected;
    for (int i = 1; i <= 12; i++) {
        H().hurtTimer = 0;
        H().hp = 8;
        mobs.clear();
        t_mob* b = mobs.spawn(MOB_BULLET, 102, 102, 0);
        ASSERT_NE(b, nullptr);
        b->vx = 30;
        if (b->touchPlayerBox(4, 4, 1) == 0) {
            deflected.push_back(i);
            EXPECT_EQ(b->state, 1);
            EXPECT_EQ(b->vx, -30);
            EXPECT_EQ(b->health, 1);
        }
    }
    EXPECT_EQ(deflected, (std::vector<int>{3, 7, 11}));
    // Any other force-field mob is destroyed instead.
    H().forceFieldHits = 2;
    H().hurtTimer = 0;
    t_mob* rocket = mobs.spawn(MOB_ROCKET, 102, 102, 0);
    EXPECT_EQ(rocket->touchPlayerBox(4, 4, 2), 0);
    EXPECT_EQ(rocket->health, 0);
    // A mob without the force-field flag is not counted.
    const int before = H().forceFieldHits;
    mobs.spawn(10, 102, 102, 0)->touchPlayerBox(4, 4, 1);
    EXPECT_EQ(H().forceFieldHits, before);
}

TEST_F(MobDamageTest, WhichMobsAllowSaving)
{
    const int allow[] = {1, 4, 12, 13, 14, 18, 20, 21, 28, 29, 34, 36, 37, 38};
    for (int type = 0; type < MOB_TYPE_COUNT; type++) {
        SCOPED_TRACE(type);
        t_mob m{};
        m.type = type;
        m.dir = 1;
        const bool expected = std::find(std::begin(allow), std::end(allow), type) != std::end(allow);
        EXPECT_EQ(m.allowsSave() != 0, expected);
    }
    t_mob bullet{};
    bullet.type = MOB_BULLET;
    for (int d : {2, 3}) {
        bullet.dir = d;
        EXPECT_TRUE(bullet.allowsSave());
    }
}

TEST_F(MobDamageTest, LaserBeamStopsAtRockAndHurtsOnce)
{
    // Cells: column 1 is rock, columns 2..29 open at row 5 (y 40).
    H().x = 60;
    H().y = 36;
    t_mob turret{};
    std::strcpy(turret.killerName, "LASER");
    EXPECT_EQ(traceLaserBeam(&turret, 100, 40, -1, 0, 0), 1);
    ASSERT_EQ(H().hurts.size(), 1u);
    EXPECT_EQ(H().hurts[0].damage, 2);
    EXPECT_EQ(H().hurts[0].killer, "LASER");
    // Body pieces at 96, 88, ... 16 and the origin at 100.
    int bodies = 0;
    for (const Shown& s : shownSprites())
        bodies += s.bank == &bankMisc && (s.image == 154 || s.image == 156);
    EXPECT_EQ(bodies, 11);
    EXPECT_TRUE(drewAt(&bankMisc, tools.blink(0.1f, 0.5f) ? 155 : 153, 100, 40));
    // The hero is hurt now: the next beam passes him without harm.
    EXPECT_EQ(traceLaserBeam(&turret, 100, 40, -1, 0, 0), 0);
    EXPECT_EQ(H().hurts.size(), 1u);

    // A beam whose first column is rock or past the screen draws only its origin.
    for (int x : {8, 250}) {
        spriteRecorder.clear();
        traceLaserBeam(&turret, x, 40, x == 8 ? -1 : 1, 0, 0);
        EXPECT_EQ(spriteRecorder.spriteCount, 1) << x;
    }
}

TEST_F(MobDamageTest, HeroBeamLeavesAHitBox)
{
    H().x = 60;
    H().y = 36;
    traceLaserBeam(nullptr, 100, 40, 1, 1, 1);
    ASSERT_EQ(W().hitBoxes.size(), 1u);
    EXPECT_EQ(W().hitBoxes[0].first, 100);
    EXPECT_EQ(W().hitBoxes[0].second, 240 - 100 + 8);  // stops before the wall at column 30
    EXPECT_TRUE(H().hurts.empty());
    traceLaserBeam(nullptr, 100, 40, -1, 1, 1);
    ASSERT_EQ(W().hitBoxes.size(), 2u);
    EXPECT_EQ(W().hitBoxes[1].first, 8);
}

} // namespace
