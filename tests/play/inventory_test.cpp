// The inventory overlay: the cursor's edges, the teleporting items, the reachability rules of the
// world map's exits, and closing.

#include "game/ui/inventory.h"
#include "game/actors/items.h"
#include "tests/play/play_test_support.h"
#include "tests/support/recorded_text.h"

#include <string>

class InventoryTest : public PlayTest {
protected:
    void SetUp() override
    {
        PlayTest::SetUp();
        inventory = t_inventory{};
        inventory.open();
    }
    void TearDown() override
    {
        inventory.active = 0;
        PlayTest::TearDown();
    }
    void overlayFrame(const t_actions& a = {})
    {
        total += dt;
        spriteRecorder.clear();
        actions = a;
        inventory.update();
    }
};

TEST_F(InventoryTest, CursorStopsAtTheGridEdges)
{
    t_actions left{}, right{}, down{};
    left.menuLeft = 1;
    right.menuRight = 1;
    down.menuDown = 1;
    overlayFrame(left);
    EXPECT_EQ(inventory.cursorX, 0);
    for (int i = 0; i < 10; i++) {
        overlayFrame(right);
        overlayFrame(down);
    }
    EXPECT_EQ(inventory.cursorX, 7);
    EXPECT_EQ(inventory.cursorY, 2);
    EXPECT_EQ(inventory.active, 1);
}

TEST_F(InventoryTest, CallbackButtonTeleportsOnlyWhenOwned)
{
    worldMap.start[0] = 1;
    worldMap.start[1] = 1;
    worldMap.start[2] = 64;
    worldMap.start[3] = 48;
    player.x = 150;
    inventory.cursorX = 0;
    inventory.cursorY = 1;  // index 8: CALLBACK BUTTON
    overlayFrame(pressed(&t_actions::acceptPressed));
    EXPECT_FLOAT_EQ(player.x, 150);
    EXPECT_EQ(inventory.active, 1);

    player.items[ITEM_CALLBACK_BUTTON - 1] = 1;
    overlayFrame(pressed(&t_actions::acceptPressed));
    EXPECT_FLOAT_EQ(player.x, 64);
    EXPECT_EQ(inventory.active, 0);
}

TEST_F(InventoryTest, DarkAndMinedRoomsAreUnreachableUntilTheirItems)
{
    EXPECT_EQ(inventory.isRoomReachable(-1, 0), 0);
    EXPECT_EQ(inventory.isRoomReachable(16, 0), 0);
    EXPECT_EQ(inventory.isRoomReachable(2, 2), 1);
    worldMap.block(2 * 16 + 3, 2 * 6 + 2) = 22;  // a mine
    EXPECT_EQ(inventory.isRoomReachable(2, 2), 0);
    player.items[ITEM_MINE_DETECTOR - 1] = 1;
    EXPECT_EQ(inventory.isRoomReachable(2, 2), 1);

    worldMap.block(3 * 16 + 3, 3 * 6 + 2) = 27;  // a door
    worldMap.roomItem[3 * 8 + 3] = ITEM_KNIFE;
    EXPECT_EQ(inventory.isRoomPassable(3, 3), 0);
    player.items[ITEM_KNIFE - 1] = 1;
    EXPECT_EQ(inventory.isRoomPassable(3, 3), 1);
}

TEST_F(InventoryTest, TheMapShowsOnlyWithTheMapItemAndBackCloses)
{
    worldMap.roomFlags[1 * 8 + 1] = 0x04;
    player.visited[1][1] = 1;
    overlayFrame();
    auto countImage = [](int image) {
        int n = 0;
        for (int i = 0; i < spriteRecorder.spriteCount; i++) {
            const t_sprite& s = spriteRecorder.sprites[i];
            n += s.bank == &bankMisc && s.imgChosen == bankMisc.images.list + image;
        }
        return n;
    };
    EXPECT_EQ(countImage(230), 0);
    player.items[ITEM_MAP - 1] = 1;
    overlayFrame();
    EXPECT_EQ(countImage(230), 1);  // the arrow toward the unvisited room on the right
    overlayFrame(pressed(&t_actions::backPressed));
    EXPECT_EQ(inventory.active, 0);
    EXPECT_EQ(inventory.update(), 0);
}

// The first glyphs a text shows: its leading ';' only move the pen, a ';' or a line break ends
// the run.
namespace {
struct FirstRun {
    int skipped;
    std::string glyphs;
};
FirstRun firstRun(const std::string& text)
{
    FirstRun r{0, ""};
    size_t i = 0;
    for (; i < text.size() && text[i] == ';'; i++)
        r.skipped++;
    for (; i < text.size() && text[i] != ';' && text[i] != '\\'; i++)
        r.glyphs += text[i];
    return r;
}
} // namespace

// The overlay shows the item description table, never the alternative text the shop and the room
// item's message use (the items with one: 9, 16, 17, 18, 20).
TEST_F(InventoryTest, DescriptionIsThePlainTableEntry)
{
    int told = 0;
    for (int id : {9, 16, 17, 18, 20}) {
        SCOPED_TRACE(id);
        const FirstRun plain = firstRun(itemDescription(id)), alt = firstRun(itemAltDescription(id));
        ASSERT_FALSE(alt.glyphs.empty());
        if (plain.glyphs == alt.glyphs && plain.skipped == alt.skipped)
            continue;  // the first glyphs cannot tell them apart
        told++;
        for (int i = 0; i < ITEM_FLAGS; i++)
            player.items[i] = 0;
        player.items[id - 1] = 1;
        inventory.cursorX = (id - 1) % 8;
        inventory.cursorY = (id - 1) / 8;
        overlayFrame();
        EXPECT_EQ(textAt(24 + 8 * float(plain.skipped), 100), plain.glyphs);
        EXPECT_NE(textAt(24 + 8 * float(alt.skipped), 100), alt.glyphs);
    }
    EXPECT_GE(told, 3);
}
