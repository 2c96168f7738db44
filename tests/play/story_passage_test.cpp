// The story map's passages, played through whole game frames over the built data/map.dat: from the
// ladder beside a false wall the hero walks into it and drops into the hidden room below, which has
// its way out; the control room's ladder takes a climber up from every footing that reaches it.

#include "tests/play/play_test_support.h"

#include <unistd.h>

#include <string>

namespace {

void linkGameData()
{
    const char* dir = std::getenv("LUMA_GAME_DIR");
    ASSERT_NE(dir, nullptr);
    unlink("data");
    ASSERT_EQ(symlink((std::string(dir) + "/data").c_str(), "data"), 0);
}

} // namespace

class StoryPassageTest : public PlayTest {
protected:
    void SetUp() override
    {
        PlayTest::SetUp();
        linkGameData();
        ASSERT_EQ(worldMap.load(nullptr, 0, 0), 1);
        customMap = 0;
    }
    void enterAt(int rx, int ry, float x, float y)
    {
        currentRoom.roomX = rx;
        currentRoom.roomY = ry;
        currentRoom.enter();
        mobs.clear();
        player.x = x;
        player.y = y;
        player.vSpeed = 0;
        player.hp = 99;
    }
    // Runs frames holding right until the hero is in the room, or the deadline passes.
    bool walkRightInto(int rx, int ry)
    {
        t_actions a{};
        a.rightHeld = 1;
        for (int i = 0; i < 2000; i++) {
            if (currentRoom.roomX == rx && currentRoom.roomY == ry)
                return true;
            player.hp = 99;
            frame(a);
        }
        return false;
    }
};

TEST_F(StoryPassageTest, FalseWallsLeadIntoTheHiddenRooms)
{
    struct Case {
        int rx, ry;
        float ladderY;  // the height at which the hero stands on the ladder beside the wall
    };
    for (Case c : {Case{5, 6, 160}, Case{9, 6, 128}}) {
        SCOPED_TRACE("room " + std::to_string(c.rx) + "," + std::to_string(c.ry));
        enterAt(c.rx, c.ry, 96, c.ladderY);
        EXPECT_TRUE(walkRightInto(c.rx, 7)) << "still in " << currentRoom.roomX << "," << currentRoom.roomY << " at "
                                           << player.x << "," << player.y;
        // He lands on the hidden room's floor.
        for (int i = 0; i < 300; i++)
            frame();
        EXPECT_EQ(currentRoom.roomY, 7);
        EXPECT_EQ(int(player.y) % 8, 0);
        EXPECT_NE(floorUnderAligned(int(player.x), int(player.y)), 0);
    }
}

TEST_F(StoryPassageTest, OrdinaryFloorBesideTheWallDoesNotOpenIt)
{
    // Walking along the floor of row 5 in room 5,6 the wall stops him.
    enterAt(5, 6, 64, 168);
    t_actions a{};
    a.rightHeld = 1;
    for (int i = 0; i < 400; i++)
        frame(a);
    EXPECT_EQ(currentRoom.roomY, 6);
    EXPECT_LT(player.x, 112);
}

// The ladder of the control room (7,4), column 12, goes up through the ceiling into the wake-up
// hall. From every footing on the floor where his feet reach its rungs, tapping jump takes the hero
// past the platforms' height up to the ceiling band, at every frame time; centred under the shaft he
// climbs on into the room above.
TEST_F(StoryPassageTest, ControlRoomLadderClimbsFromEveryFootingThatReachesIt)
{
    // Taps jump, holding up, until the hero leaves the room or gets this high.
    auto climb = [this](float toY) {
        for (int i = 0; i < 1000 && currentRoom.roomY == 4 && player.y > toY; i++) {
            t_actions tap{};
            tap.jumpHeld = tap.upHeld = 1;
            tap.jumpPressed = i % 2;
            player.hp = 99;
            frame(tap);
        }
    };
    const float ladderLeft = 12 * 16;
    for (float frameTime : {0.016f, 0.025f, 0.033f, 0.040f})
        for (float x = ladderLeft - 12; x <= ladderLeft + 11; x++) {
            SCOPED_TRACE("x " + std::to_string(int(x)) + ", frame time " + std::to_string(frameTime));
            dt = frameTime;
            enterAt(7, 4, x, 168);
            climb(32);
            EXPECT_TRUE(currentRoom.roomY == 3 || player.y <= 32) << "stopped at y " << player.y;
            if (x + 4 >= ladderLeft && x + 12 < ladderLeft + 16) {
                climb(-1);
                EXPECT_EQ(currentRoom.roomY, 3) << "stopped at y " << player.y;
            }
        }
}
