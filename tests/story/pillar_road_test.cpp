// The road between the crew corridor (6,3) and the irrigation hub (1,3) on the story map, walked
// both ways by the real game frame at frame times from 16 to 40 ms: the rock pillars of (5,3),
// (3,3) and (2,3) stand in the way, and the hero walks into each and jumps over it, as a player
// does. He must never end inside a wall and never stay stuck at one. The story script brings him
// to the corridor; his health is kept full, so that only the walls decide.

#include "game/actors/player.h"
#include "game/core/game.h"
#include "game/world/room.h"
#include "tests/story/replay_script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr float kFrameTimes[] = {0.016f, 0.02f, 0.025f, 0.033f, 0.04f};

// The solid cell the hero's solid box (x + 4 .. x + 12, y .. y + 15) overlaps, if any.
bool insideWall(std::string& where)
{
    const int x0 = int(player.x + 4), x1 = int(player.x + 11.999f);
    const int y0 = int(player.y), y1 = int(player.y + 15);
    for (int px : {x0, x1})
        for (int py : {y0, y1})
            if (px >= 0 && py >= 0 && currentRoom.getCell(px / 8, py / 8) == 1) {
                where = "cell " + std::to_string(px / 8) + "," + std::to_string(py / 8);
                return true;
            }
    return false;
}

class PillarRoadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(startReplayGame(), ""); }
    void TearDown() override { stopHeadlessGame(); }

    // Plays the story script until the hero stands in the crew corridor with ACCESS CARD 2 (the
    // way back east from THE GARDENER): the hydroponics gate's door of (4,3) opens for him.
    bool reachCorridor()
    {
        std::ifstream in(std::string(STORY_REPLAY_DIR) + "/story.replay");
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        for (const t_replayStep& s : parseReplay(text.str(), error))
            for (int i = 0; i < s.frames; i++) {
                input.frame(s.keys);
                if (game.screen == SCREEN_PLAY && currentRoom.roomX == 6 && currentRoom.roomY == 3 &&
                    player.hasItem(13 - 1) && player.vSpeed == 0 && !player.msgText)
                    return true;
            }
        return false;
    }

    // Walks toward room `targetX` of row 3; frame times come from `frameTime(n)` for frame n.
    // Returns what went wrong, or an empty string.
    template <class FrameTime>
    std::string walkTo(int targetX, FrameTime frameTime)
    {
        const int direction = targetX < currentRoom.roomX ? -1 : 1;
        const std::string walk = direction < 0 ? "L" : "R";
        float lastX = player.x, clock = 0, stuckTime = 0, jumpLeft = 0;
        bool jumpKey = false;
        for (int n = 0; clock < 90; n++) {
            const float dt = frameTime(n);
            std::string keys = walk;
            if (player.msgText) {
                keys = (n % 2) ? "E" : "";  // a message box: close it
            } else if (jumpLeft > 0) {
                keys += "U";
                jumpLeft -= dt;
            } else if (stuckTime > 0.1f && player.vSpeed == 0 && !jumpKey) {
                keys += "U";  // against a wall on the ground: jump, still walking
                jumpLeft = 0.4f;
                stuckTime = 0;
            }
            jumpKey = keys.find('U') != std::string::npos;
            input.frame(keys, dt);
            player.hp = player.maxHp;  // a stray hit must not end the walk
            clock += dt;
            std::string where;
            if (insideWall(where))
                return "inside the wall at " + where + " in room " + std::to_string(currentRoom.roomX) + "," +
                       std::to_string(currentRoom.roomY) + ", x " + std::to_string(player.x) + " y " +
                       std::to_string(player.y) + ", dt " + std::to_string(dt);
            if (game.screen != SCREEN_PLAY || player.hp == 0)
                return "the walk left play (screen " + std::to_string(game.screen) + ")";
            if (currentRoom.roomY != 3)
                return "left the road into room " + std::to_string(currentRoom.roomX) + "," +
                       std::to_string(currentRoom.roomY);
            if (currentRoom.roomX == targetX)
                return "";
            stuckTime = std::fabs(player.x - lastX) < 0.001f ? stuckTime + dt : 0;
            lastX = player.x;
            if (stuckTime > 5)
                return "stuck in room " + std::to_string(currentRoom.roomX) + " at x " + std::to_string(player.x) +
                       " y " + std::to_string(player.y) + ", dt " + std::to_string(dt);
        }
        return "not there after 90 s, in room " + std::to_string(currentRoom.roomX);
    }

    t_replayInput input;
};

TEST_F(PillarRoadTest, PillarsOfTheRoadWestNeverHoldTheHeroAtAnyFrameTime)
{
    ASSERT_TRUE(reachCorridor());
    // Each frame time on its own, then mixed frame by frame (a real clock wanders between them).
    for (int round = 0; round < 7; round++) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        uint32_t seed = 12345u + uint32_t(round);
        auto frameTime = [round, &seed](int) {
            if (round < 5)
                return kFrameTimes[round];
            seed = seed * 1664525u + 1013904223u;
            return kFrameTimes[(seed >> 16) % 5];
        };
        ASSERT_EQ(walkTo(1, frameTime), "") << "west";
        ASSERT_EQ(walkTo(6, frameTime), "") << "east";
    }
}

} // namespace
