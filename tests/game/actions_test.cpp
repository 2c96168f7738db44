// Keys and pad buttons to the 13 actions, with the fire and menu repeats.
#include "engine/platform/input.h"
#include "engine/util/tools.h"
#include "game/core/actions.h"
#include "game/core/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

class ActionsTest : public ::testing::Test {
protected:
    t_inputState in{};
    t_actions out{};
    float fireRepeat = 0, moveRepeat = 0;
    float dt = 0.04f, total = 0;

    void SetUp() override
    {
        config.reset();
        tools.setFrameClock(&dt, &total);
    }
    void TearDown() override { tools.setFrameClock(nullptr, nullptr); }

    // One frame: cells held now, with pressed = held now and not held in the previous frame.
    std::vector<int> heldCells, heldPads, prevCells, prevPads;
    void frame(std::vector<int> cells, std::vector<int> pads = {})
    {
        in = t_inputState{};
        for (int c : cells) {
            in.held[c] = 1;
            if (std::find(prevCells.begin(), prevCells.end(), c) == prevCells.end())
                in.pressed[c] = 1;
        }
        for (int p : pads) {
            in.padHeld[p] = 1;
            if (std::find(prevPads.begin(), prevPads.end(), p) == prevPads.end())
                in.padPressed[p] = 1;
        }
        prevCells = cells;
        prevPads = pads;
        mapActions(in, fireRepeat, moveRepeat, out);
        total += dt;
    }
    static int vk(int code) { return KEY_VK_BASE + code; }
};

TEST_F(ActionsTest, FixedKeysAndDefaultBindings)
{
    frame({KEY_ESCAPE, vk(27)});
    EXPECT_EQ(out.menuPressed, 1);
    EXPECT_EQ(out.backPressed, 1);
    EXPECT_EQ(out.acceptPressed, 0);

    frame({KEY_SPACE, vk(32)});
    EXPECT_EQ(out.acceptPressed, 1);
    EXPECT_EQ(out.firePressed, 1);

    frame({KEY_RETURN, vk(13)});
    EXPECT_EQ(out.acceptPressed, 1);
    EXPECT_EQ(out.firePressed, 0);

    frame({KEY_UP, vk(38)});
    EXPECT_EQ(out.upPressed, 1);
    EXPECT_EQ(out.jumpPressed, 1);  // up arrow is also the default jump key
    EXPECT_EQ(out.menuUp, 1);

    frame({vk('C'), vk('X'), vk('S')});
    EXPECT_EQ(out.fireExtraPressed, 1);
    EXPECT_EQ(out.itemsPressed, 1);
    EXPECT_EQ(out.savePressed, 1);
    EXPECT_EQ(out.keyLeftPressed, 0);
}

TEST_F(ActionsTest, ReboundKeyAndPadButtons)
{
    keys[ACTION_LEFT] = 'A';
    frame({vk('A')});
    EXPECT_EQ(out.leftPressed, 1);
    EXPECT_EQ(out.keyLeftPressed, 1);
    EXPECT_EQ(out.leftHeld, 1);

    frame({}, {16});
    EXPECT_EQ(out.menuPressed, 1);
    EXPECT_EQ(out.backPressed, 0);
    frame({}, {23});  // back and fire extra share a pad button by default
    EXPECT_EQ(out.backPressed, 1);
    EXPECT_EQ(out.fireExtraPressed, 1);
    frame({}, {1});
    EXPECT_EQ(out.rightPressed, 1);
    EXPECT_EQ(out.keyRightPressed, 0);  // keyboard only
}

TEST_F(ActionsTest, PadLoadButtonNeedsTheSetting)
{
    config.loadFromPad = 0;
    frame({}, {13});
    EXPECT_EQ(out.loadPressed, 0);
    frame({vk('L')});
    EXPECT_EQ(out.loadPressed, 1);
    config.loadFromPad = 1;
    frame({}, {13});
    EXPECT_EQ(out.loadPressed, 1);
}

TEST_F(ActionsTest, HeldPadFireRepeatsEveryFifthOfASecond)
{
    dt = 0.08f;
    std::vector<int> fired;
    for (int f = 0; f < 12; f++) {
        frame({}, {24});
        fired.push_back(out.firePressed);
    }
    // The press, then whenever 0.2 s have run out, counting the press frame: frames 2, 5, 8, 11.
    EXPECT_EQ(fired, (std::vector<int>{1, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
    frame({}, {});
    EXPECT_EQ(fireRepeat, 0);
}

TEST_F(ActionsTest, KeyboardFireHeldFiresOnceAndBlocksThePad)
{
    frame({vk(32), KEY_SPACE});
    EXPECT_EQ(out.firePressed, 1);
    frame({vk(32), KEY_SPACE});
    EXPECT_EQ(out.firePressed, 0);
    frame({vk(32), KEY_SPACE}, {24});  // pad pressed while the key is held
    EXPECT_EQ(out.firePressed, 0);
    EXPECT_EQ(fireRepeat, 0);
}

TEST_F(ActionsTest, HeldDirectionRepeatsInMenus)
{
    dt = 0.08f;
    std::vector<int> moves;
    for (int f = 0; f < 12; f++) {
        frame({KEY_DOWN});
        moves.push_back(out.menuDown);
        EXPECT_EQ(out.downPressed, f == 0);
    }
    // At the press, once 0.25 s have run out (frame 3, counting the press frame), then whenever
    // 0.15 s have run out (every second frame).
    EXPECT_EQ(moves, (std::vector<int>{1, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}));
}

TEST_F(ActionsTest, OutOfRangeBindingsReadAsNothing)
{
    keys[ACTION_SAVE] = 9999;
    padButtons[ACTION_SAVE] = -4;
    frame({}, {0});
    EXPECT_EQ(out.savePressed, 0);
}

} // namespace
