// The shot list: spawning by type, the full list, the removal pass, walls and screen edges,
// rockets and mines bursting, growing shots, homing steering and laser hit boxes.

#include "tests/actors/actors_test_support.h"

namespace {

// A wall at block column 10 (x 160..175) from row 1 down.
const char* const ROOM[6] = {
    "################", "#.........#....#", "#.........#....#",
    "#.........#....#", "#.........#....#", "#______________#",
};

// Each test starts in room (4,2), painted from ROOM before it is entered, with the hero at
// (40,168). A test then drives the shots only through shotFrame and reads the effect slots through
// blasts.
class ShotsTest : public ActorTest {
protected:
    void SetUp() override
    {
        ActorTest::SetUp();
        paint(4, 2, ROOM);
        enter(4, 2);
        placeHero(40, 168);
    }
    // Runs one frame of game time and then exactly one shot pass. Every count of passes in these
    // tests is a count of calls to this method.
    void shotFrame()
    {
        nextFrame();
        shots.update();
    }
    // Counts the effect slots that hold EFFECT_BLAST. Three spent mines give 18 and one rocket at
    // a wall gives 6, so each burst here fills 6 slots.
    int blasts() const
    {
        int n = 0;
        for (int i = 0; i < EFFECT_SLOTS; i++)
            n += effects.type[i] == EFFECT_BLAST;
        return n;
    }
};

TEST_F(ShotsTest, SpawnFillsEachTypeAndFlagsExtraWeapons)
{
    // Each row spawns one shot facing -1 with the given SNIPER and TWIN SHOT items. It then checks
    // the shot's life and damage, bit 0x80 of stateFlags, and which of sounds 1 and 12 played; a
    // sound of -1 means neither played.
    struct Case {
        int type, sniper, twin;
        float life;
        int damage;
        int sound;
    } cases[] = {
        {0, 0, 0, 0.15f, 1, 1}, {0, 1, 1, 0.25f, 2, 1}, {1, 0, 1, 999, 8, 12}, {2, 1, 0, 999, 8, 1},
        {3, 0, 0, 0.3f, 2, 1},  {3, 1, 0, 0.5f, 2, 1},  {4, 0, 0, 99, 2, 1},   {5, 0, 0, 99, 2, 1},
        {6, 0, 0, 2.0f, 1, -1}, {6, 0, 1, 2.0f, 2, -1},
    };
    for (const Case& c : cases) {
        // The trace value is unique per row, e.g. type 6 with TWIN SHOT gives 61 and type 0 with
        // both items gives 3.
        SCOPED_TRACE(c.type * 10 + c.sniper * 2 + c.twin);
        // The list, the sound frame and the flags are reset per row, so one row's spawn cannot
        // satisfy the next row's checks.
        shots.clear();
        soundManager.beginFrame();
        player.stateFlags = 0;
        player.items[ITEM_SNIPER - 1] = uint8_t(c.sniper);
        player.items[ITEM_TWIN_SHOT - 1] = uint8_t(c.twin);
        t_shot* s = shots.spawn(50, 60, -1, c.type);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(shots.count, 1);
        EXPECT_FLOAT_EQ(s->life, c.life);
        EXPECT_EQ(s->damage, c.damage);
        // The bit is expected for every type except 0.
        EXPECT_EQ(player.stateFlags & 0x80, c.type ? 0x80 : 0);
        for (int sfx : {1, 12})
            EXPECT_EQ(played(sfx), sfx == c.sound);
    }
    shots.clear();
    // As with the homing shot below, speed and aux act as the x and y velocity here: at angle 90
    // they come out near 0 and 80.
    t_shot* ring = shots.spawn(0, 0, 90, SHOT_RING);
    EXPECT_NEAR(ring->speed, 0, 1e-4);
    EXPECT_NEAR(ring->aux, 80, 1e-4);
    EXPECT_FLOAT_EQ(shots.spawn(0, 0, -1, SHOT_HOMING)->speed, -80);
    EXPECT_FLOAT_EQ(shots.spawn(7, 0, 1, SHOT_ROCKET)->aux, 7);
}

TEST_F(ShotsTest, AFullListRefusesAndTheRingSpawnsOnlyWhatFits)
{
    // Sixty requests are meant to fill the list, so that the ring can only add what still fits.
    for (int i = 0; i < 60; i++)
        shots.spawn(10, 10, 1, SHOT_MAIN);
    player.extraWeapon = SHOT_RING;
    player.extraAmmo = 1;
    t_actions extra{};
    extra.fireExtraPressed = 1;
    // Firing the ring with one ammo into the full list must leave the count at SHOTS_MAX.
    heroFrame(extra);
    EXPECT_EQ(shots.count, SHOTS_MAX);
    // Flags and sounds are reset so that only the refused rocket's side effects are measured.
    player.stateFlags = 0;
    soundManager.beginFrame();
    EXPECT_EQ(shots.spawn(10, 10, 1, SHOT_ROCKET), nullptr);
    EXPECT_EQ(player.stateFlags, 0);
    EXPECT_FALSE(played(12));
}

TEST_F(ShotsTest, SpentShotsAreRemovedAndTheRestKeepTheirOrder)
{
    // Five mines at x 20, 30, 40, 50 and 60; killing slots 1, 2 and 4 must leave x 20 then 50 at
    // the front.
    for (int i = 0; i < 5; i++)
        shots.spawn(20 + 10 * i, 40, 1, SHOT_MINE);
    shots.list[1].life = 0;
    shots.list[2].life = 0;
    shots.list[4].life = 0;
    shotFrame();
    ASSERT_EQ(shots.count, 2);
    EXPECT_FLOAT_EQ(shots.list[0].x, 20);
    EXPECT_FLOAT_EQ(shots.list[1].x, 50);
    // Every spent mine burst where it lay.
    EXPECT_EQ(blasts(), 18);
    for (int i = 0; i < shots.count; i++)
        EXPECT_GT(shots.list[i].life, 0);
    // The slot just past the new count is expected zeroed, so vacated entries do not keep stale
    // shots.
    EXPECT_EQ(shots.list[2].type, 0);
    EXPECT_EQ(shots.list[2].life, 0);
}

TEST_F(ShotsTest, MainShotStopsAtTheFirstSolidCellAndIsNotDrawnThere)
{
    // At dt 0.01 the shot from x 140 must be gone within 8 passes of reaching the wall, which
    // starts at x 160.
    dt = 0.01f;
    player.items[ITEM_SNIPER - 1] = 1;
    shots.spawn(140, 60, 1, SHOT_MAIN);
    int frames = 0;
    while (shots.count && frames < 100) {
        shotFrame();
        frames++;
        // Once the shot's x reaches 160 it lies inside the wall column, and sprite 71 must not
        // have been drawn.
        if (shots.count && shots.list[0].x >= 160) {
            EXPECT_EQ(recordedCountOf(71), 0);
        }
    }
    EXPECT_LE(frames, 8);
    // Drawn behind its point when flying right, twice with TWIN SHOT.
    player.items[ITEM_TWIN_SHOT - 1] = 1;
    shots.spawn(100, 60, 1, SHOT_MAIN);
    shotFrame();
    auto drawn = drawnSprites();
    ASSERT_EQ(drawn.size(), 2u);
    // Both TWIN SHOT copies are drawn at x 88, at 2 px either side of the spawn row y 60.
    EXPECT_EQ(drawn[0], (Drawn{71, 88, 58}));
    EXPECT_EQ(drawn[1], (Drawn{71, 88, 62}));
}

TEST_F(ShotsTest, RocketsBurstAtWallsButVanishOffScreen)
{
    dt = 0.02f;
    shots.spawn(150, 60, 1, SHOT_ROCKET);
    for (int i = 0; i < 60 && shots.count; i++)
        shotFrame();
    EXPECT_EQ(shots.count, 0);
    // A single burst at the wall gives the 6 blasts and sound 0.
    EXPECT_EQ(blasts(), 6);
    EXPECT_TRUE(played(0));

    effects.clear();
    // With these two cells cleared, the rocket from x 250 flies on until it leaves the screen and
    // ends with no blast.
    currentRoom.setCell(30, 7, 0);
    currentRoom.setCell(31, 7, 0);
    shots.spawn(250, 60, 1, SHOT_ROCKET);
    for (int i = 0; i < 60 && shots.count; i++)
        shotFrame();
    EXPECT_EQ(shots.count, 0);
    EXPECT_EQ(blasts(), 0);
    // Smoke is left every 6 px of flight.
    effects.clear();
    shots.spawn(20, 60, 1, SHOT_ROCKET);
    for (int i = 0; i < 10; i++)
        shotFrame();
    int smoke = 0;
    for (int i = 0; i < EFFECT_SLOTS; i++)
        smoke += effects.type[i] == EFFECT_SMOKE;
    EXPECT_GE(smoke, 2);
}

TEST_F(ShotsTest, GrowingAndRingShotsPassThroughWalls)
{
    dt = 0.02f;
    shots.spawn(150, 60, 1, SHOT_GROW);
    shots.spawn(150, 60, 0, SHOT_RING);
    for (int i = 0; i < 10; i++)
        shotFrame();
    ASSERT_EQ(shots.count, 2);
    // The growing shot ends beyond the wall's right edge at x 175, and its aux reaches 2.0 after
    // ten passes of 0.02 s.
    EXPECT_GT(shots.list[0].x, 176);
    EXPECT_GT(shots.list[1].x, 160);
    EXPECT_NEAR(shots.list[0].aux, 2.0f, 1e-3);
    // A ring shot leaves the screen at y < 32.
    shots.clear();
    // Heading at angle 270 from y 34, the ring shot must cross y 32 and be removed within five
    // passes.
    shots.spawn(100, 34, 270, SHOT_RING);
    for (int i = 0; i < 5; i++)
        shotFrame();
    EXPECT_EQ(shots.count, 0);
}

TEST_F(ShotsTest, HomingShotsFlyStraightThenSteer)
{
    dt = 0.06f;
    // The target (100,150) lies below the spawn row y 60, so steering must turn aux, the y
    // velocity, positive.
    LinkLog::get().homingTarget = 1;
    LinkLog::get().targetX = 100;
    LinkLog::get().targetY = 150;
    shots.spawn(50, 60, 1, SHOT_HOMING);
    for (int i = 0; i < 5; i++)
        shotFrame();
    EXPECT_FLOAT_EQ(shots.list[0].aux, 0);  // still straight after 0.25 s
    shotFrame();
    EXPECT_GT(shots.list[0].aux, 0);
    // Without a target the velocity is kept.
    LinkLog::get().homingTarget = 0;
    const float vx = shots.list[0].speed, vy = shots.list[0].aux;
    shotFrame();
    EXPECT_FLOAT_EQ(shots.list[0].speed, vx);
    EXPECT_FLOAT_EQ(shots.list[0].aux, vy);
}

TEST_F(ShotsTest, HitBoxesLiveForExactlyTwoPasses)
{
    // The hit box survives the first pass, is removed on the second, and is never drawn.
    t_shot* box = shots.spawn(30, 60, 1, SHOT_HIT_BOX);
    box->damage = 0;
    shotFrame();
    EXPECT_EQ(shots.count, 1);
    shotFrame();
    EXPECT_EQ(shots.count, 0);
    EXPECT_EQ(spriteRecorder.spriteCount, 0);
}

TEST_F(ShotsTest, EnteringARoomClearsShotsMobsAndEffects)
{
    shots.spawn(30, 60, 1, SHOT_MINE);
    effects.add(EFFECT_BLAST, 1, 1, 0);
    // The call log is cleared first, so that only this enter's clearMobs call is counted.
    LinkLog::get().calls.clear();
    enter(4, 2);
    EXPECT_EQ(shots.count, 0);
    EXPECT_EQ(effects.type[0], 0);
    EXPECT_EQ(LinkLog::get().count("clearMobs"), 1);
}

} // namespace
