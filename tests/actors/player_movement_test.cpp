// The hero moving through real rooms: standing and landing on cell boundaries, walls, ceilings,
// ladders, jumps and their release, harmful floors, room edges and shop-spot passages.

#include "tests/actors/actors_test_support.h"

#include <algorithm>
#include <cmath>

namespace {

// Room 4, 2: a floor whose top is at y 184 (row 5, cells 23 under blocks of row 5), a wall at
// block column 10 (x 160..175), a ladder at block column 3, a platform (ladder top) at column 6 of
// row 3, and a low ceiling over columns 12..13.
const char* const ROOM[6] = {
    "################",
    "#.........#.##.#",
    "#.........#....#",
    "#..H..T...#....#",
    "#..H......#....#",
    "#__L______#____#",
};

class PlayerMovementTest : public ActorTest {
protected:
    void SetUp() override
    {
        ActorTest::SetUp();
        paint(4, 2, ROOM);
        enter(4, 2);
    }
    void frames(int n, const t_actions& a = {})
    {
        for (int i = 0; i < n; i++)
            heroFrame(a);
    }
};

// The floor of block row 5 is cell row 23 (y 184); a hero standing on it has y = 184 - 16 = 168.
constexpr float GROUND_Y = 168;

TEST_F(PlayerMovementTest, StandingNeedsAnAlignedYAndLandingSnapsToTheFirstFloor)
{
    EXPECT_EQ(floorUnderAligned(16, 168), 1);
    EXPECT_EQ(floorUnderAligned(16, 167), 0);   // not a multiple of 8
    EXPECT_EQ(floorUnder(16, 168), 1);
    EXPECT_EQ(floorUnderAligned(16, 160), 0);   // air below

    // A fast fall crosses several rows per frame and still lands exactly on the floor.
    dt = 0.1f;
    placeHero(16, 100.5f);
    player.vSpeed = 180;
    frames(6);
    EXPECT_FLOAT_EQ(player.y, GROUND_Y);
    EXPECT_EQ(player.vSpeed, 0);
    // Standing still: no further change.
    frames(3);
    EXPECT_FLOAT_EQ(player.y, GROUND_Y);
}

TEST_F(PlayerMovementTest, LandingPlaysItsSoundOnce)
{
    dt = 0.02f;
    placeHero(16, GROUND_Y - 20);
    int landings = 0;
    for (int i = 0; i < 30; i++) {
        heroFrame();
        landings += played(14);
    }
    EXPECT_FLOAT_EQ(player.y, GROUND_Y);
    EXPECT_EQ(landings, 1);
}

TEST_F(PlayerMovementTest, WalkingStopsAtAWallAndAnimates)
{
    dt = 0.04f;
    placeHero(120, GROUND_Y);
    frames(100, held(1, 0));
    // The wall starts at x 160; the hero's solid edge (x + 12) stays out of it.
    EXPECT_LT(player.x + 12, 160.0f);
    EXPECT_GT(player.x + 12, 156.0f);
    EXPECT_EQ(player.facing, 1);
    const float stopped = player.x;
    frames(5, held(1, 0));
    EXPECT_FLOAT_EQ(player.x, stopped);

    // Walking left covers 40 px per second (1.6 per frame of 0.04 s).
    const float before = player.x;
    frames(10, held(0, 1));
    EXPECT_NEAR(before - player.x, 16.0f, 0.01f);
    EXPECT_EQ(player.facing, -1);
    // Both directions at once: no walk.
    const float still = player.x;
    frames(3, held(1, 1));
    EXPECT_FLOAT_EQ(player.x, still);
}

// Walking into a wall on either side at any frame time leaves the hero's solid edge outside it,
// pressed close; a jump from there rises (the ascent would stop at once with the edge inside the
// wall's column), he lands again and walks away. Frame times from 16 to 40 ms, each from ten start
// phases so that every rounding of the last step is met.
TEST_F(PlayerMovementTest, WallsOnEitherSideNeverSwallowTheHeroAndAJumpAlwaysRises)
{
    struct Wall {
        const char* what;
        float start;
        int direction;  // toward the wall
        float edge;     // the wall's face
    } walls[] = {
        {"room wall on the left", 40, -1, 16},
        {"pillar on the left", 200, -1, 176},
        {"pillar on the right", 120, 1, 160},
        {"room wall on the right", 200, 1, 240},
    };
    for (float frame : {0.016f, 0.02f, 0.025f, 0.033f, 0.04f})
        for (const Wall& w : walls)
            for (int phase = 0; phase < 10; phase++) {
                SCOPED_TRACE(::testing::Message() << w.what << ", dt " << frame << ", phase " << phase);
                dt = frame;
                placeHero(w.start + 0.1f * float(phase), GROUND_Y);
                const t_actions toward = w.direction == 1 ? held(1, 0) : held(0, 1);
                auto outside = [&w] {
                    return w.direction == 1 ? player.x + 12 <= w.edge : player.x + 4 >= w.edge;
                };
                for (float t = 0; t < 2.5f; t += frame) {
                    heroFrame(toward);
                    ASSERT_TRUE(outside()) << "x " << player.x;
                }
                const float gap = w.direction == 1 ? w.edge - (player.x + 12) : player.x + 4 - w.edge;
                EXPECT_LT(gap, 2.0f) << "stopped short of the wall";

                // Jump while still pushing toward the wall.
                t_actions jump = toward;
                jump.jumpPressed = jump.jumpHeld = 1;
                heroFrame(jump);
                jump.jumpPressed = 0;
                float highest = player.y;
                for (float t = 0; t < 1.5f; t += frame) {
                    heroFrame(jump);
                    highest = std::min(highest, player.y);
                    ASSERT_TRUE(outside()) << "x " << player.x << " y " << player.y;
                }
                EXPECT_LT(highest, GROUND_Y - 30) << "the jump did not rise";
                EXPECT_FLOAT_EQ(player.y, GROUND_Y);
                const float atWall = player.x;
                frames(10, w.direction == 1 ? held(0, 1) : held(1, 0));
                EXPECT_GT(std::fabs(player.x - atWall), 4.0f) << "stuck at the wall";
            }
}

TEST_F(PlayerMovementTest, ServoFeetWalkFaster)
{
    dt = 0.04f;
    placeHero(40, GROUND_Y);
    player.items[ITEM_SERVO_FEET - 1] = 1;
    frames(10, held(1, 0));
    EXPECT_NEAR(player.x, 60.0f, 0.01f);
}

TEST_F(PlayerMovementTest, JumpReleaseStopsOrSoftensTheAscent)
{
    struct Case {
        float speed, expected;  // before and after the release rule (gravity of one tiny frame added)
    } cases[] = {{-190, -190}, {-170, 0}, {-100, -40}, {-30, -30}};
    dt = 0.0001f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        placeHero(40, 120);
        player.vSpeed = c.speed;
        heroFrame();  // jump not held
        EXPECT_NEAR(player.vSpeed, c.expected + 500 * dt, 1e-3);
    }
}

TEST_F(PlayerMovementTest, JumpFromTheGroundAndHangUnderTheCeiling)
{
    dt = 0.02f;
    placeHero(16, GROUND_Y);
    t_actions jump{};
    jump.jumpPressed = jump.jumpHeld = 1;
    heroFrame(jump);
    EXPECT_TRUE(played(4));
    EXPECT_LT(player.y, GROUND_Y);
    // No second jump in the air.
    const float vs = player.vSpeed;
    t_actions again{};
    again.jumpPressed = again.jumpHeld = 1;
    heroFrame(again);
    EXPECT_GT(player.vSpeed, vs);

    // Under the low ceiling (cells of row 1 at x 192..207 are rock, bottom at y 64) the ascent
    // stops with the head at y 64.
    placeHero(190, 72);
    player.vSpeed = -200;
    t_actions hold{};
    hold.jumpHeld = 1;
    frames(5, hold);
    EXPECT_FLOAT_EQ(player.y, 64);
}

TEST_F(PlayerMovementTest, LadderDropAndJumpInTheAir)
{
    dt = 0.02f;
    // Standing on the ladder top (platform cells, value 2) of block (6, 3): its bottom cell row is 15,
    // so the hero stands at y 15 * 8 - 16 = 104.
    placeHero(92, 104);
    EXPECT_EQ(floorUnderAligned(92, 104), CELL_LADDER);
    heroFrame();
    EXPECT_FLOAT_EQ(player.y, 104);
    t_actions down{};
    down.downPressed = down.downHeld = 1;
    heroFrame(down);
    EXPECT_GT(player.y, 104.0f);  // dropped through, now falling
    frames(40);
    EXPECT_FLOAT_EQ(player.y, GROUND_Y);

    // Inside the ladder column the jump may be repeated while rising.
    placeHero(44, 120);
    player.vSpeed = -100;
    t_actions jump{};
    jump.jumpPressed = jump.jumpHeld = 1;
    heroFrame(jump);
    EXPECT_NEAR(player.vSpeed, -200 + 500 * dt, 1e-3);
}

TEST_F(PlayerMovementTest, HarmfulFloorHurtsOnce)
{
    const char* const fire[6] = {
        "################", "#..............#", "#..............#",
        "#..............#", "#..............#", "#__FF__________#",
    };
    paint(5, 2, fire);
    enter(5, 2);
    dt = 0.02f;
    placeHero(52, GROUND_Y);
    heroFrame();
    EXPECT_EQ(player.hp, 7);
    EXPECT_TRUE(played(7));
    EXPECT_NE(player.stateFlags & 0x40, 0);
}

TEST_F(PlayerMovementTest, RoomEdgesEnterTheNeighbour)
{
    const char* const open[6] = {
        "################", "................", "................",
        "................", "................", "________________",
    };
    struct Case {
        int fromX, fromY;
        float x, y;
        int toX, toY;
        float newX, newY;
    } cases[] = {
        {4, 2, 1.5f, GROUND_Y, 3, 2, 240, GROUND_Y},
        {4, 2, 240.5f, GROUND_Y, 5, 2, 2, GROUND_Y},
        {4, 2, 100, 176, 4, 3, 100, 24},
        {4, 2, 100, 23, 4, 1, 100, 175},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x + c.y);
        for (int rx = 3; rx <= 5; rx++)
            for (int ry = 1; ry <= 3; ry++)
                paint(rx, ry, open);
        enter(c.fromX, c.fromY);
        placeHero(c.x, c.y);
        player.vSpeed = -0.0001f;  // rising: no fall this frame
        dt = 0.0001f;
        heroFrame();
        EXPECT_EQ(currentRoom.roomX, c.toX);
        EXPECT_EQ(currentRoom.roomY, c.toY);
        EXPECT_NEAR(player.x, c.newX, 0.01);
        EXPECT_NEAR(player.y, c.newY, 0.1);
        EXPECT_EQ(player.visited[c.toX][c.toY], 1);
    }
    // A dead hero changes no room.
    enter(4, 2);
    placeHero(1, GROUND_Y);
    player.hp = 0;
    player.deathTimer = 2;
    heroFrame();
    EXPECT_EQ(currentRoom.roomX, 4);
}

TEST_F(PlayerMovementTest, ShopSpotOpensAndLeadsThroughAPassage)
{
    const char* const shop[6] = {
        "################", "#..............#", "#..............#",
        "#..............#", "#..............#", "#____________S_#",
    };
    paint(4, 2, shop);
    paint(5, 2, shop);
    enter(4, 2);
    ASSERT_EQ(currentRoom.shopX, 13 * 16 - 8);
    ASSERT_EQ(currentRoom.shopY, 5 * 32 + 8);
    placeHero(float(currentRoom.shopX) + 2, float(currentRoom.shopY));
    t_actions up{};
    up.upPressed = up.upHeld = up.jumpPressed = up.jumpHeld = 1;  // up and jump share a key
    heroFrame(up);
    EXPECT_EQ(currentRoom.shopOpening, 1);
    EXPECT_FALSE(played(4));  // no jump

    // In kangaroo form only down enters the spot; up jumps.
    currentRoom.shopOpening = 0;
    placeHero(float(currentRoom.shopX) + 2, float(currentRoom.shopY));
    player.kangarooTimer = 20;
    heroFrame(up);
    EXPECT_EQ(currentRoom.shopOpening, 0);
    EXPECT_TRUE(played(4));
    placeHero(float(currentRoom.shopX) + 2, float(currentRoom.shopY));
    player.kangarooTimer = 20;
    t_actions down{};
    down.downPressed = down.downHeld = 1;
    heroFrame(down);
    EXPECT_EQ(currentRoom.shopOpening, 1);
    player.kangarooTimer = 0;

    // A shop with a price opens the shop screen once the door is open.
    currentRoom.shopPrice = 10;
    currentRoom.shopDoor = 14;
    heroFrame();
    EXPECT_EQ(LinkLog::get().count("shop"), 1);

    // Without a price the spot at x 216 is a passage to the room on the right.
    currentRoom.shopPrice = 0;
    currentRoom.shopX = 216;
    heroFrame();
    EXPECT_EQ(currentRoom.roomX, 5);
    EXPECT_FLOAT_EQ(player.x, 24);
}

TEST_F(PlayerMovementTest, KnockBackHopThrowsTheHeroBackUntilHeLands)
{
    dt = 0.02f;
    placeHero(120, GROUND_Y);
    player.hurt(1, nullptr);
    EXPECT_FLOAT_EQ(player.hurtTimer, 1.0f);
    EXPECT_EQ(player.facing, -1);
    const float x0 = player.x;
    frames(3, held(1, 0));  // keys are ignored during the hop
    EXPECT_LT(player.x, x0);
    frames(60);
    EXPECT_FLOAT_EQ(player.y, GROUND_Y);
    EXPECT_LT(player.hurtTimer, 1.0f);
    EXPECT_EQ(player.facing, 1);  // turned back once the hop ended
}

} // namespace
