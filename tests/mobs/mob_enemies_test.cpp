// The enemies, traps and the barrel frame by frame: where they go, when they fire and what they
// hurt, over a real room with a stand-in hero.

#include "tests/mobs/mobs_test_support.h"

namespace {

class MobEnemiesTest : public MobTest {
protected:
    // A room of open air over one floor along block row 4 (standing height 136 for 16-px mobs).
    void openRoom()
    {
        const char* const rows[6] = {
            "################",
            "#..............#",
            "#..............#",
            "#..............#",
            "#______________#",
            "################",
        };
        paint(1, 1, rows);
        enter(1, 1);
    }
    // Frames with the hero unhurt and at full health before each, so that every contact counts.
    int hurtsOver(int n)
    {
        const size_t before = H().hurts.size();
        for (int i = 0; i < n; i++) {
            H().hurtTimer = 0;
            H().deathTimer = 0;
            H().hp = H().maxHp;
            frame();
        }
        return int(H().hurts.size() - before);
    }
    // The newest enemy bullet's speed and its direction against the one to (tx, ty) from (fx, fy).
    static void expectAimed(const t_mob& bullet, float fx, float fy, float tx, float ty, float speed)
    {
        const float dx = tx - fx, dy = ty - fy, d = std::sqrt(dx * dx + dy * dy);
        EXPECT_NEAR(bullet.vx, speed * dx / d, 0.05f);
        EXPECT_NEAR(bullet.vy, speed * dy / d, 0.05f);
    }
    static t_mob* newest(int type)
    {
        for (int i = mobs.count - 1; i >= 0; i--)
            if (mobs.list[i].type == type)
                return &mobs.list[i];
        return nullptr;
    }
    static bool isHeading(float vx, float vy)
    {
        const float headings[8][2] = {{0, -20}, {15, -15}, {20, 0}, {15, 15}, {0, 20}, {-15, 15}, {-20, 0}, {-15, -15}};
        for (const auto& h : headings)
            if (vx == h[0] && vy == h[1])
                return true;
        return false;
    }
};

// A new heading from the table every 1.5 s (the first at once), starting from a whole pixel.
TEST_F(MobEnemiesTest, DroneTakesANewHeadingEveryOneAndAHalfSeconds)
{
    t_mob* d = mobs.spawn(6, 120, 88, 0);
    d->x = 120.7f;
    d->y = 88.6f;
    frame();
    ASSERT_TRUE(isHeading(d->vx, d->vy)) << d->vx << "," << d->vy;
    EXPECT_FLOAT_EQ(d->x, 120 + d->vx * dt);
    EXPECT_FLOAT_EQ(d->y, 88 + d->vy * dt);

    std::vector<int> changes;
    for (int i = 1; i <= 400; i++) {
        const float before = d->timer;
        frame();
        if (d->timer > before)
            changes.push_back(i);
        EXPECT_TRUE(isHeading(d->vx, d->vy) || d->x < 9 || d->x > 229 || d->y < 25 || d->y > 169);
    }
    ASSERT_GE(changes.size(), 5u);
    for (size_t i = 1; i < changes.size(); i++)
        EXPECT_NEAR(changes[i] - changes[i - 1], 75, 1);
}

// The flight turns back at a margin inside the room.
TEST_F(MobEnemiesTest, DroneBouncesOffTheRoomMargins)
{
    struct Case {
        float x, y, vx, vy;
        float wantVx, wantVy;
    } cases[] = {
        {8.1f, 100, -20, 0, 20, 0},   {229.9f, 100, 20, 0, -20, 0}, {100, 24.1f, 0, -20, 0, 20},
        {100, 169.9f, 0, 20, 0, -20}, {100, 100, 15, 15, 15, 15},   {8.1f, 24.1f, -15, -15, 20, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        mobs.clear();
        t_mob* d = mobs.spawn(6, 0, 0, 0);
        d->x = c.x;
        d->y = c.y;
        d->vx = c.vx;
        d->vy = c.vy;
        d->timer = 100;  // no new heading
        frame();
        EXPECT_FLOAT_EQ(d->x, c.x + c.vx * dt);
        EXPECT_FLOAT_EQ(d->y, c.y + c.vy * dt);
        EXPECT_EQ(d->vx, c.wantVx);
        EXPECT_EQ(d->vy, c.wantVy);
    }
}

TEST_F(MobEnemiesTest, DroneHurtsByTouchAndDiesByAShot)
{
    H().x = 100;
    H().y = 100;
    t_mob* d = mobs.spawn(6, 100, 100, 0);
    d->timer = 100;
    frame();
    ASSERT_EQ(H().hurts.size(), 1u);
    EXPECT_EQ(H().hurts[0].damage, 1);
    H().x = H().y = -1000;
    shoot(d->x + 4, d->y + 8);
    frame();
    EXPECT_EQ(countOf(6), 0);
}

// Every 2 s a new heading and a bullet at the hero's centre at 40 px/s; none while the editor
// holds the world.
TEST_F(MobEnemiesTest, FlyingGunnerFiresAtTheHeroWithEachNewHeading)
{
    H().x = 20;
    H().y = 40;
    H().hurtTimer = 100;
    t_mob* g = mobs.spawn(15, 120, 72, 0);
    std::vector<int> fired;
    for (int i = 1; i <= 260; i++) {
        const int bullets = countOf(MOB_BULLET);
        const float gx = float(int(g->x)), gy = float(int(g->y));
        const float timer = g->timer;
        frame();
        if (countOf(MOB_BULLET) > bullets) {
            fired.push_back(i);
            EXPECT_GT(g->timer, timer) << "fires only as it turns";
            EXPECT_TRUE(isHeading(g->vx, g->vy));
            const t_mob* b = newest(MOB_BULLET);
            expectAimed(*b, gx + 8, gy + 8, H().x + 8, H().y + 8, 40);
            EXPECT_TRUE(played(12));
        }
    }
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[0], 1);
    EXPECT_NEAR(fired[1] - fired[0], 100, 1);
    EXPECT_NEAR(fired[2] - fired[1], 100, 1);

    mobs.clear();
    W().editorOpen = 1;
    W().editorPlayTab = 0;
    mobs.spawn(15, 120, 72, 0);
    frames(150);
    EXPECT_EQ(countOf(MOB_BULLET), 0);
}

// A gunner stands where it was put (8 px higher) and fires at the hero's centre every 1.35 s.
TEST_F(MobEnemiesTest, GunnerStandsAndFiresEveryOnePointThreeFiveSeconds)
{
    H().x = 200;
    H().y = 40;
    t_mob* g = mobs.spawn(9, 64, 104, 0);
    EXPECT_EQ(g->y, 96);
    std::vector<int> fired;
    for (int i = 1; i <= 220; i++) {
        const int bullets = countOf(MOB_BULLET);
        frame();
        EXPECT_EQ(g->x, 64);
        EXPECT_EQ(g->y, 96);
        if (countOf(MOB_BULLET) > bullets) {
            fired.push_back(i);
            expectAimed(*newest(MOB_BULLET), 64 + 8, 96 + 12, 208, 48, 40);
        }
    }
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_NEAR(fired[0], 68, 1);
    EXPECT_NEAR(fired[1] - fired[0], 68, 1);
    EXPECT_NEAR(fired[2] - fired[1], 68, 1);
}

// Walks at 20 px/s; a hit sends it at the hero at 80 px/s; a wall turns it back to a walk.
TEST_F(MobEnemiesTest, ChargerChargesWhenHitAndCalmsAtAWall)
{
    openRoom();
    ASSERT_GT(mobTypes[25].health, 1);
    H().x = 200;
    H().y = 40;
    t_mob* c = mobs.spawn(25, 120, 136, 0);
    c->dir = -1;
    frame();
    EXPECT_EQ(c->vx, 20);
    EXPECT_FLOAT_EQ(c->x, 120 - 20 * dt);

    const float x = c->x;
    shoot(x + 4, 144);
    frame();
    EXPECT_EQ(c->vx, 80);
    EXPECT_EQ(c->dir, 1) << "it turns to the hero";
    EXPECT_FLOAT_EQ(c->x, x + 80 * dt);

    int turnedAt = -1;
    for (int i = 0; i < 200 && turnedAt < 0; i++) {
        frame();
        if (c->dir == -1)
            turnedAt = i;
    }
    ASSERT_GE(turnedAt, 0);
    EXPECT_EQ(c->vx, 20);
    // Blocked once the column beyond its right side is the wall's (x 224).
    EXPECT_GT(c->x, 222);
    EXPECT_LT(c->x, 226);
}

// Steps toward the hero, stands within 8 px of him, and stops at a wall it cannot pass.
TEST_F(MobEnemiesTest, ChaserFollowsTheHeroAlongTheFloor)
{
    openRoom();
    struct Case {
        const char* what;
        float x, heroX;
        float moved;
        int image;  // at total time 0.013 the blink is on: 213 moving, 214 standing or blocked
        int flipped;
    } cases[] = {
        {"hero to the right", 100, 150, 20, 213, 0},
        {"hero to the left", 100, 50, -20, 213, 1},
        {"hero within 8 px", 100, 105, 0, 214, 0},
        {"wall between", 15.5f, -40, 0, 214, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mobs.clear();
        total = 0.013f;
        H().x = c.heroX;
        H().y = 40;
        t_mob* m = mobs.spawn(24, int(c.x), 136, 0);
        m->x = c.x;
        frame();
        EXPECT_FLOAT_EQ(m->x, c.x + c.moved * dt);
        bool found = false;
        for (int i = 0; i < spriteRecorder.spriteCount; i++) {
            const t_sprite& s = spriteRecorder.sprites[i];
            if (s.bank == &bankMisc && s.imgChosen == bankMisc.images.list + c.image) {
                found = true;
                EXPECT_EQ(s.flipX, c.flipped);
            }
        }
        EXPECT_TRUE(found) << "image " << c.image;
    }
}

// Arms for 1 to 3 s, then strikes for 2 s, hurting only between 0.25 and 1.8 s of it; shots
// pass through.
TEST_F(MobEnemiesTest, SpikeTrapStrikesAfterItsWaitAndHurtsInTheMiddleOfTheStrike)
{
    H().x = 100;
    H().y = 104;
    t_mob* t = mobs.spawn(20, 100, 104, 0);
    frame();
    ASSERT_EQ(t->state, 1);
    EXPECT_GE(t->timer + dt, 1.0f);
    EXPECT_LE(t->timer + dt, 3.0f);
    const float wait = t->timer;
    int waited = 0;
    while (t->state == 1 && waited < 200) {
        EXPECT_EQ(hurtsOver(1), 0);
        waited++;
    }
    ASSERT_EQ(t->state, 2);
    EXPECT_NEAR(waited * dt, wait, 2 * dt);

    int strikeFrames = 0, hurtFrames = 0;
    while (t->state == 2 && strikeFrames < 200) {
        const int hurt = hurtsOver(1);
        const float s = t->timer;
        if (t->state == 2) {
            EXPECT_EQ(hurt, s > 0.25f && s < 1.8f ? 1 : 0) << "at " << s;
        }
        hurtFrames += hurt;
        strikeFrames++;
    }
    EXPECT_EQ(t->state, 0);
    EXPECT_NEAR(strikeFrames, 101, 1);
    EXPECT_NEAR(hurtFrames, 77, 2);
    frame();
    EXPECT_EQ(t->state, 1) << "armed again";

    shoot(104, 112);
    frame();
    EXPECT_EQ(W().shots.size(), 1u);
    EXPECT_EQ(t->health, 1);
}

// Three flames that burn without throwing the hero back and that no shot puts out.
TEST_F(MobEnemiesTest, FireColumnBurnsWithoutKnockbackAndCannotBeDestroyed)
{
    H().x = 100;
    H().y = 104;
    total = 0.013f;
    t_mob* f = mobs.spawn(28, 100, 104, 0);
    shoot(104, 112, 0, 5);
    frame();
    ASSERT_EQ(H().hurts.size(), 1u);
    EXPECT_EQ(H().hurts[0].damage, 1);
    EXPECT_EQ(H().hurts[0].knockback, 0);
    EXPECT_EQ(H().noKnockback, 0) << "the knockback comes back after the touch";
    EXPECT_EQ(f->health, 1);
    EXPECT_EQ(W().shots.size(), 1u);
    for (int j = 0; j < 3; j++) {
        EXPECT_TRUE(drewAt(&bankMisc, 218 + j, 95 + 5 * float(j), 104)) << j;  // phase 0 at 0.013 s
        EXPECT_TRUE(drewAt(&bankMisc, 221, 99 + 5 * float(j), 96)) << j;
        EXPECT_TRUE(drewAt(&bankMisc, 221, 99 + 5 * float(j), 116)) << j;
    }
}

// Both beams for one second of every three and a half, from 2.5 s on; a hero in line is hurt
// by 2 in each beam frame.
TEST_F(MobEnemiesTest, LaserTurretFiresBothWaysOneSecondInThreeAndAHalf)
{
    openRoom();
    struct Case {
        float heroX;
    } cases[] = {{180}, {30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heroX);
        mobs.clear();
        H() = FakeHero{};
        H().x = c.heroX;
        H().y = 88;
        mobs.spawn(5, 100, 88, 0);
        std::vector<int> beamFrames;
        for (int i = 1; i <= 360; i++) {
            const int hurt = hurtsOver(1);
            const bool beam = drew(&bankMisc, 153) || drew(&bankMisc, 155);
            EXPECT_EQ(hurt, beam ? 1 : 0) << "frame " << i;
            if (beam) {
                beamFrames.push_back(i);
                EXPECT_TRUE(drewAt(&bankMisc, 153, 92, 88) || drewAt(&bankMisc, 155, 92, 88));
                EXPECT_TRUE(drewAt(&bankMisc, 153, 116, 88) || drewAt(&bankMisc, 155, 116, 88));
            }
        }
        ASSERT_FALSE(beamFrames.empty());
        EXPECT_NEAR(beamFrames.front(), 126, 1);
        // The first burst: 2.5 to 3.5 s; the next starts 3.5 s after the first.
        int firstBurst = 0;
        while (firstBurst < int(beamFrames.size()) && beamFrames[size_t(firstBurst)] < 200)
            firstBurst++;
        EXPECT_NEAR(firstBurst, 50, 1);
        ASSERT_GT(int(beamFrames.size()), firstBurst);
        EXPECT_NEAR(beamFrames[size_t(firstBurst)] - beamFrames.front(), 175, 1);
        for (const auto& h : H().hurts)
            EXPECT_EQ(h.damage, 2);
    }
}

// Falling from a height it bounces off the floor once its speed passes 150 px/s; a short drop
// passes through the floor, and below the room it is gone with a burst.
TEST_F(MobEnemiesTest, BarrelBouncesOnlyAfterAFastFall)
{
    openRoom();
    t_mob* b = mobs.spawn(37, 100, 24, 0);
    int bounced = 0;
    for (int i = 0; i < 200 && !bounced; i++) {
        const float vy = b->vy, y = b->y;
        frame();
        if (b->vy < 0) {
            bounced = 1;
            EXPECT_EQ(b->vy, -80);
            EXPECT_GT(vy + 250 * dt, 150);
            EXPECT_NEAR(b->y, float(int(y)) - 80 * dt, 1e-4f);
            EXPECT_GE(b->vx, -16);
            EXPECT_LT(b->vx, 16);
        } else {
            EXPECT_NEAR(b->vy, vy + 250 * dt, 1e-3f) << "gravity";
            EXPECT_NEAR(b->y, y + b->vy * dt, 1e-4f);
        }
    }
    ASSERT_TRUE(bounced);
    EXPECT_NEAR(b->y, 136, 8);

    mobs.clear();
    W().effects.clear();
    b = mobs.spawn(37, 100, 128, 0);
    bool below = false;
    for (int i = 0; i < 300 && countOf(37); i++) {
        frame();
        if (countOf(37)) {
            EXPECT_GE(b->vy, 0) << "no bounce after a short drop";
            below |= b->y > 144;
        }
    }
    EXPECT_TRUE(below);
    EXPECT_EQ(countOf(37), 0);
    EXPECT_FALSE(W().effects.empty()) << "the removal bursts it";
}

TEST_F(MobEnemiesTest, BarrelTakesEightHitsAndHurtsByTouch)
{
    openRoom();
    H().x = 100;
    H().y = 136;
    t_mob* b = mobs.spawn(37, 100, 136, 0);
    EXPECT_EQ(b->health, 8);
    b->vy = -250 * dt;  // hangs still for the first frame
    frame();
    EXPECT_EQ(H().hurts.size(), 1u);
    H().x = H().y = -1000;
    for (int i = 0; i < 7; i++) {
        W().shots.clear();
        b->y = 136;
        b->vy = -250 * dt;
        shoot(b->x + 4, b->y + 8);
        frame();
        ASSERT_EQ(countOf(37), 1) << "hit " << i + 1;
    }
    W().shots.clear();
    b->y = 136;
    b->vy = -250 * dt;
    shoot(b->x + 4, b->y + 8);
    frame();
    EXPECT_EQ(countOf(37), 0);
}

} // namespace
