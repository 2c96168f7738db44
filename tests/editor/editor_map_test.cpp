// The map tabs: block tools and room settings on TILE, mobs on MOBS, items and prices on ITEM,
// rules and start items on GAME.
#include "tests/editor/editor_test_support.h"

namespace {

// The middle of a block on the tabs drawn in the full layout (MOBS, ITEM).
Mouse atFullBlock(int column, int row) { return atFull(32 * column + 16, 64 * row + 32); }

// Every map test starts on the TILE tab of the map editor. paint selects a tool by index and runs
// one frame with a button held over a block: the left button paints and the right button erases.
class MapEditorTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        open(EDITOR_MAP, EDITOR_TAB_TILE);
    }
    void paint(int tool, int column, int row, bool right = false)
    {
        editor.selection = tool;
        frame({.mouse = atBlock(column, row), .leftHeld = !right, .rightHeld = right});
    }
};

TEST_F(MapEditorTest, FloorToolPaintsAcrossTheRoomEdgeAndRightButtonEmpties)
{
    goTo(4, 1);
    // Tool 0 is the floor. Column 15 is painted so that the room to the right can be checked too.
    paint(0, 15, 3);
    EXPECT_EQ(block(4, 1, 15, 3), BLOCK_FLOOR);
    EXPECT_EQ(block(5, 1, 0, 3), BLOCK_FLOOR) << "the last column is shared with the room to the right";
    EXPECT_EQ(currentRoom.block(15, 3), BLOCK_FLOOR) << "the room is entered again after the edit";

    // This sets up open space at row 4 above a floor at row 5 for the ladder step further down.
    // The right-button stroke in between only has to turn (8, 3) back to air.
    block(4, 1, 8, 4) = BLOCK_AIR;
    block(4, 1, 8, 5) = BLOCK_FLOOR;
    paint(0, 8, 3, true);
    EXPECT_EQ(block(4, 1, 8, 3), BLOCK_AIR);
    // A ladder goes on a floor as its foot, and the rung above it follows from the fix-up.
    paint(2, 8, 5);
    EXPECT_EQ(block(4, 1, 8, 5), BLOCK_LADDER_FOOT);
    // Tool 2 at column 0 is refused, so the block keeps its rock.
    paint(2, 0, 3);
    EXPECT_EQ(block(4, 1, 0, 3), BLOCK_ROCK) << "no ladders in the side columns";
}

TEST_F(MapEditorTest, LaddersInTheTopRowGoOnIntoTheRoomAboveOnlyWhereThereIsOne)
{
    goTo(4, 2);
    // Air at row 1 above a floor at row 2 is where a ladder can go. Painting it must carry the
    // ladder through row 0 and put its top rung in row 5 of room (4, 1).
    block(4, 2, 5, 1) = BLOCK_AIR;
    block(4, 2, 5, 2) = BLOCK_FLOOR;
    paint(2, 5, 1);
    EXPECT_EQ(block(4, 2, 5, 1), BLOCK_LADDER);
    EXPECT_EQ(block(4, 2, 5, 0), BLOCK_LADDER);
    EXPECT_EQ(block(4, 1, 5, 5), BLOCK_LADDER_TOP) << "the top rung lies in the room above";

    // Room (4, 0) lies in the world's top row and has no room above it, so the ladder must stop
    // inside the room.
    worldMap.clear();
    goTo(4, 0);
    block(4, 0, 5, 1) = BLOCK_AIR;
    block(4, 0, 5, 2) = BLOCK_FLOOR;
    t_map before = worldMap;
    paint(2, 5, 1);
    EXPECT_EQ(block(4, 0, 5, 1), BLOCK_LADDER);
    // World column 4 * 16 + 5 is column 5 of room x 4. Only that one block may differ from the
    // snapshot.
    before.block(4 * 16 + 5, 1) = BLOCK_LADDER;
    EXPECT_EQ(std::memcmp(before.blocks, worldMap.blocks, WORLD_BLOCKS), 0) << "nothing changes outside the room";
}

TEST_F(MapEditorTest, FirePoolsNeedRockBelow)
{
    goTo(2, 3);
    // Row 3 is floor across columns 3 to 6, and the hole at (5, 4) leaves one column of the pool
    // without support.
    for (int c = 3; c <= 6; c++)
        block(2, 3, c, 3) = block(2, 3, c, 5) = BLOCK_FLOOR;
    block(2, 3, 5, 4) = BLOCK_AIR;
    paint(5, 4, 3);
    EXPECT_EQ(block(2, 3, 4, 3), BLOCK_FLOOR) << "a pool over an open block is refused";

    goTo(2, 7);
    // Room (2, 7) lies in the world's bottom row. Painting one block of the floor at row 5 turns
    // the whole run from column 3 to 6 into fire.
    for (int c = 3; c <= 6; c++)
        block(2, 7, c, 5) = BLOCK_FLOOR;
    paint(5, 4, 5);
    for (int c = 3; c <= 6; c++)
        EXPECT_EQ(block(2, 7, c, 5), BLOCK_FIRE) << "the bottom of the world closes the pool, column " << c;
}

// At the world's left edge the pool stops at the edge: nothing outside the world map changes, and
// the edge itself stays rock after the fix-up.
TEST_F(MapEditorTest, FirePoolAtTheWorldsLeftEdgeStaysInTheWorld)
{
    goTo(0, 2);
    // Columns 0 to 3 of row 3 are open with rock under them, and column 4 closes the run on the
    // right.
    for (int c = 0; c <= 3; c++) {
        block(0, 2, c, 3) = BLOCK_AIR;
        block(0, 2, c, 4) = BLOCK_ROCK;
    }
    block(0, 2, 4, 3) = BLOCK_ROCK;
    // What lies around the world map in memory must not be read as blocks, whatever it holds.
    uint8_t skins[MOB_TYPE_COUNT];
    // Filling the flags with 1 and keeping a copy lets any stray write into them show up as a
    // difference.
    std::memset(mobSkinFlags, 1, sizeof mobSkinFlags);
    std::memcpy(skins, mobSkinFlags, sizeof skins);
    const t_map before = worldMap;
    paint(5, 0, 3);
    EXPECT_EQ(std::memcmp(skins, mobSkinFlags, sizeof skins), 0) << "a mob-skin flag changed";
    t_map expected = before;
    // World row 2 * 6 + 3 = 15 is row 3 of room y 2. Column 0 stays rock and columns 1 to 3 become
    // fire.
    expected.block(0, 2 * 6 + 3) = BLOCK_ROCK;
    for (int c = 1; c <= 3; c++)
        expected.block(c, 2 * 6 + 3) = BLOCK_FIRE;
    for (int c = 0; c <= 4; c++)
        EXPECT_EQ(block(0, 2, c, 3), expected.block(c, 15)) << "column " << c;
    EXPECT_EQ(std::memcmp(expected.blocks, worldMap.blocks, WORLD_BLOCKS), 0);
    // The flags go back to 0 so that later tests start from the usual state.
    std::memset(mobSkinFlags, 0, sizeof mobSkinFlags);
}

TEST_F(MapEditorTest, PassageSpotsComeInPairsAndClearTheNeighbour)
{
    goTo(3, 2);
    // Both rooms get floor in rows 1 to 4 over a rock row 5, so every spot has a floor to stand
    // on.
    for (int c = 1; c <= 14; c++)
        for (int r = 1; r <= 5; r++)
            block(3, 2, c, r) = block(2, 2, c, r) = r == 5 ? BLOCK_ROCK : BLOCK_FLOOR;
    // The neighbour starts with a spot of its own and a price of 30, and both must be cleared when
    // the pair is made.
    block(2, 2, 5, 2) = BLOCK_SHOP;
    worldMap.roomPrice[roomIndexOf(2, 2)] = 30;
    // Tool 3 hovered at column 1 puts its spot at column 2, one block to the right, and its
    // partner at column 14 of the room to the left.
    paint(3, 1, 3);
    EXPECT_EQ(block(3, 2, 2, 3), BLOCK_SHOP);
    EXPECT_EQ(block(2, 2, 14, 3), BLOCK_SHOP) << "the partner in the room to the left, same world row";
    EXPECT_EQ(block(2, 2, 5, 2), BLOCK_FLOOR) << "the neighbour's other spots go";
    EXPECT_EQ(worldMap.roomPrice[roomIndexOf(2, 2)], 0);

    // Erasing the door: the spot to the right of the hovered block goes, and its partner with it.
    paint(3, 1, 3, true);
    EXPECT_NE(block(3, 2, 2, 3), BLOCK_SHOP);
    EXPECT_NE(block(2, 2, 14, 3), BLOCK_SHOP);

    // Column 7 is not one of the tool's places, so the click only removes the room's spots, and no
    // BLOCK_SHOP remains anywhere in the world.
    paint(3, 7, 3);
    EXPECT_EQ(std::count(worldMap.blocks, worldMap.blocks + WORLD_BLOCKS, BLOCK_SHOP), 0)
        << "outside its places the tool only clears the room's spots";
}

TEST_F(MapEditorTest, ShopSpotGetsADefaultPriceAndItem)
{
    // Tool 4 hovered at column 5 puts the shop at column 6, so both blocks are floor beforehand.
    block(7, 3, 5, 3) = block(7, 3, 6, 3) = BLOCK_FLOOR;
    paint(4, 5, 3);
    EXPECT_EQ(block(7, 3, 6, 3), BLOCK_SHOP);
    // A new shop with no price gets price 10 and item 18.
    EXPECT_EQ(worldMap.roomPrice[roomIndexOf(7, 3)], 10);
    EXPECT_EQ(worldMap.roomItem[roomIndexOf(7, 3)], 18);
    // Once a price and an item are set, painting the shop again must keep them.
    worldMap.roomPrice[roomIndexOf(7, 3)] = 50;
    worldMap.roomItem[roomIndexOf(7, 3)] = 3;
    paint(4, 5, 3);
    EXPECT_EQ(worldMap.roomPrice[roomIndexOf(7, 3)], 50);
    EXPECT_EQ(worldMap.roomItem[roomIndexOf(7, 3)], 3);
    paint(4, 14, 3);
    // Column 14 would put the shop in column 15, the room's edge, so the block there keeps its
    // rock.
    EXPECT_EQ(block(7, 3, 15, 3), BLOCK_ROCK) << "no shop at the right edge";
}

TEST_F(MapEditorTest, RoomSettingsFromTheHeader)
{
    const int room = roomIndexOf(7, 3);
    struct Arrow {
        int from, x, to;
    } arrows[] = {{5, 504, 7}, {7, 328, 5}, {9, 504, 9}, {0, 328, 0}};
    for (const Arrow& a : arrows) {
        worldMap.roomTileset[room] = int8_t(a.from);
        clickFull(a.x, 8);
        EXPECT_EQ(worldMap.roomTileset[room], a.to) << "from " << a.from;
    }
    // An out-of-range value such as 12 is pulled back to 9 by a plain frame, with no click needed.
    worldMap.roomTileset[room] = 12;
    frame();
    EXPECT_EQ(worldMap.roomTileset[room], 9);

    // Two exit toggles are clicked, so the flags must hold exactly ROOM_EXIT_UP and
    // ROOM_EXIT_RIGHT.
    clickFull(278, 8);
    clickFull(296, 16);
    EXPECT_EQ(worldMap.roomFlags[room], ROOM_EXIT_UP | ROOM_EXIT_RIGHT);
    clickFull(208, 12);
    EXPECT_EQ(worldMap.roomFlags[room] & ROOM_FINAL, ROOM_FINAL);
    // The start button stores the room (7, 3) and the hero's position (40, 90) in start[0] to
    // start[3].
    hero.x = 40, hero.y = 90;
    clickFull(156, 12);
    EXPECT_EQ(worldMap.start[0], 7);
    EXPECT_EQ(worldMap.start[1], 3);
    EXPECT_EQ(worldMap.start[2], 40);
    EXPECT_EQ(worldMap.start[3], 90);
    clickFull(340, 22);
    EXPECT_EQ(hero.menuPage, 16) << "the custom background opens the tileset source page";
    EXPECT_EQ(hero.menuReturnMode, 1);
}

TEST_F(MapEditorTest, MobsStandOnFloorsHangUnderCeilingsAndLeaveWhatTheyNeed)
{
    // MOBS draws in the full layout, so clicks go through atFullBlock.
    editor.tab = EDITOR_TAB_MOBS;
    block(7, 3, 4, 3) = BLOCK_FLOOR;
    // Column 6 is open from row 2 to 4 above a floor at row 5. Column 8 is open at rows 2 and 3.
    block(7, 3, 6, 2) = block(7, 3, 6, 3) = block(7, 3, 6, 4) = BLOCK_AIR;
    block(7, 3, 6, 5) = BLOCK_FLOOR;
    block(7, 3, 8, 2) = block(7, 3, 8, 3) = BLOCK_AIR;
    // After the blocks are set by hand, fixUp and a fresh goTo make the room match the map before
    // anything is placed.
    worldMap.fixUp();
    goTo(7, 3);

    // The typed '1' selects entry 0, the first mob, which stands on the floor at (4, 3).
    frame({.typed = '1'});
    click(atFullBlock(4, 3));
    EXPECT_EQ(block(7, 3, 4, 3), BLOCK_MOB_FIRST);
    // Selection 5 is the hanging mob. At (8, 3) there is air above, so it is refused, while (6, 2)
    // hangs under whatever lies at (6, 1).
    editor.selection = 5;
    click(atFullBlock(8, 3));
    EXPECT_NE(block(7, 3, 8, 3), BLOCK_MOB_HANGING) << "a hanging mob needs a ceiling above it";
    click(atFullBlock(6, 2));
    EXPECT_EQ(block(7, 3, 6, 2), BLOCK_MOB_HANGING);

    // Erasing a mob puts back the block that mob needs: floor for the standing one and air for the
    // hanging one.
    frame({.mouse = atFullBlock(4, 3), .rightHeld = true});
    EXPECT_EQ(block(7, 3, 4, 3), BLOCK_FLOOR);
    frame({.mouse = atFullBlock(6, 2), .rightHeld = true});
    EXPECT_EQ(block(7, 3, 6, 2), BLOCK_AIR);

    // Selection 15 is moved on to 16 during the next frame.
    editor.selection = 15;
    frame();
    EXPECT_EQ(editor.selection, 16) << "code 28 is never placed";
    // This button in the header opens menu page 9 for the mob type's skin.
    clickFull(490, 10);
    EXPECT_EQ(hero.menuPage, 9);
    EXPECT_EQ(hero.menuSkinMobType, 20);
}

TEST_F(MapEditorTest, ItemTabSetsTheRoomItemAndKeepsThePriceInRange)
{
    editor.tab = EDITOR_TAB_ITEM;
    const int room = roomIndexOf(7, 3);
    // A shop spot and a price of 10 give the price buttons something to act on.
    block(7, 3, 5, 3) = BLOCK_SHOP;
    worldMap.roomPrice[room] = 10;
    goTo(7, 3);
    // Clicking palette entry 16 leaves the room item at 15.
    click(atFull(1 + 20 * 16 + 8, 8));
    EXPECT_EQ(worldMap.roomItem[room], 15) << "item 16 is not a room item";

    // x 112 lowers the price and x 192 raises it, in steps of 10. 10 is the lowest price and 200
    // the highest.
    clickFull(112 + 8, 224 + 8);
    EXPECT_EQ(worldMap.roomPrice[room], 10);
    clickFull(192 + 8, 224 + 8);
    EXPECT_EQ(worldMap.roomPrice[room], 20);
    worldMap.roomPrice[room] = 200;
    clickFull(192 + 8, 224 + 8);
    EXPECT_EQ(worldMap.roomPrice[room], 200);

    // In a final room the price button does nothing, so the price stays at 200.
    worldMap.roomFlags[room] = ROOM_FINAL;
    goTo(7, 3);
    clickFull(112 + 8, 224 + 8);
    EXPECT_EQ(worldMap.roomPrice[room], 200) << "no price in a final room";
}

TEST_F(MapEditorTest, BytesFromAForeignMapThatNameNoPictureAreDrawnAsNothing)
{
    const int room = roomIndexOf(7, 3);
    // Item 120, block 200 and BLOCK_MOB_LAST test drawing with bytes that name no picture, while
    // the mouse hovers each of them.
    worldMap.roomItem[room] = 120;
    worldMap.roomPrice[room] = 50;
    block(7, 3, 5, 3) = BLOCK_SHOP;
    block(7, 3, 6, 3) = BLOCK_ITEM_CONTAINER;
    block(7, 3, 8, 3) = 200;
    block(7, 3, 9, 3) = BLOCK_MOB_LAST;
    goTo(7, 3);
    editor.tab = EDITOR_TAB_MOBS;
    EXPECT_NO_THROW(frame({.mouse = atFullBlock(8, 3)}));
    editor.tab = EDITOR_TAB_ITEM;
    EXPECT_NO_THROW(frame({.mouse = atFullBlock(5, 3)}));
    EXPECT_EQ(worldMap.roomItem[room], 120) << "the room keeps its byte until an item is chosen";
}

TEST_F(MapEditorTest, GameRulesTimeLimitAndStartItems)
{
    editor.tab = EDITOR_TAB_GAME;
    // The time-limit switch also sets MAP_NO_SAVING and starts the limit at 1 minute.
    clickFull(24, 232);
    EXPECT_EQ(worldMap.flags, MAP_LIMITED_TIME | MAP_NO_SAVING) << "a time limit forbids saving";
    EXPECT_EQ(worldMap.timeLimitMinutes, 1);
    // x 328 lowers the limit but not below 1. x 504 raises it by 1, so two clicks give 3.
    clickFull(328, 232);
    EXPECT_EQ(worldMap.timeLimitMinutes, 1);
    clickFull(504, 232);
    clickFull(504, 232);
    EXPECT_EQ(worldMap.timeLimitMinutes, 3);
    clickFull(24, 184);
    EXPECT_EQ(worldMap.flags, 0) << "allowing saves ends the time limit";

    // Start item buttons step 240 pixels along y 376 from x 24, so x 264 is item 17. Each toggle
    // is copied to the hero at once and counted in effectsApplied.
    clickFull(24, 376);
    clickFull(264, 376);
    EXPECT_EQ(uint32_t(worldMap.startItems), 1u | 1u << 17) << "items 16 and 17 are not offered";
    EXPECT_EQ(hero.items, 1u | 1u << 17);
    EXPECT_EQ(hero.effectsApplied, 2);
    // A second click on item 0 turns it off again and leaves only bit 17.
    clickFull(24, 376);
    EXPECT_EQ(hero.items, 1u << 17);
}

} // namespace

namespace {

// Column 0 of a room is also column 15 of the room on its left: a mob there would be written
// into both. Only columns 1 to 15 take one, as the green marks offer.
TEST_F(MapEditorTest, MobsAreOnlyPlacedInTheOfferedColumns)
{
    editor.tab = EDITOR_TAB_MOBS;
    // Floor goes in column 0 and in column 1 of room (7, 3), and in column 15 of room (6, 3), so
    // each case has a floor to stand a mob on.
    for (int r = 1; r < 6; r++) {
        block(7, 3, 0, r) = BLOCK_FLOOR;
        block(6, 3, 15, r) = BLOCK_FLOOR;
        block(7, 3, 1, r) = BLOCK_FLOOR;
    }
    goTo(7, 3);
    struct Case {
        int column, row;
        bool placed;
    };
    // Column 0 is refused in the top, middle and bottom rows, while columns 1 and 15 take the mob.
    for (const Case c : {Case{0, 3, false}, Case{0, 1, false}, Case{0, 5, false}, Case{1, 3, true}, Case{15, 3, true}}) {
        SCOPED_TRACE(c.column * 10 + c.row);
        // Each case restores its floor and enters the room again, so earlier cases cannot affect
        // it.
        block(7, 3, c.column, c.row) = BLOCK_FLOOR;
        goTo(7, 3);
        click(atFullBlock(c.column, c.row));
        EXPECT_EQ(block(7, 3, c.column, c.row) == BLOCK_MOB_FIRST, c.placed);
        EXPECT_NE(block(6, 3, 15, c.row), BLOCK_MOB_FIRST) << "no copy in the room on the left";
        block(7, 3, c.column, c.row) = BLOCK_FLOOR;
    }
}

// The spot tools erase with the right button by looking one block to the right; at the world's
// last column there is none, and nothing past the world's blocks is read (the sanitizer build
// stops on such a read).
TEST_F(MapEditorTest, SpotToolsEraseAtTheWorldsLastColumnWithoutReadingPastIt)
{
    // Room (15, 0) holds the world's last column, and column 15 there gets a plain floor for the
    // erase to leave alone.
    block(15, 0, 15, 3) = BLOCK_FLOOR;
    worldMap.fixUp();
    goTo(15, 0);
    // BLOCK_SHOP is written into that byte, so a read past the blocks would find a spot to erase.
    worldMap.roomFlags[3] = BLOCK_SHOP;  // the byte right after the world's blocks
    for (const int tool : {3, 4}) {
        SCOPED_TRACE(tool);
        const uint8_t here = block(15, 0, 15, 3);
        // Tools 3 and 4 both erase with the right button. Neither may change the hovered block or
        // the byte after it.
        paint(tool, 15, 3, true);
        EXPECT_EQ(block(15, 0, 15, 3), here);
        EXPECT_EQ(worldMap.roomFlags[3], BLOCK_SHOP);
    }
    // One column further in, a spot to the right is still erased.
    block(15, 0, 14, 3) = BLOCK_SHOP;
    // Hovering column 13 with the right button erases the spot at column 14.
    paint(4, 13, 3, true);
    EXPECT_NE(block(15, 0, 14, 3), BLOCK_SHOP);
}

} // namespace
