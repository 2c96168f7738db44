// The pixel editor of characters and tilesets: painting, erasing, picking, undo, regions and the
// clipboard.
#include "tests/editor/editor_test_support.h"

namespace {

constexpr uint32_t RED_PIXEL = 0xFF2424FF;  // palette entry 7, 0xFF2424, as a picture pixel

class PixelEditorTest : public EditorTest {
protected:
    int cell = 12;
    // Pixel (x, y) has its middle cell / 2 inside a grid that starts at (16, 64) of the full
    // layout.
    Mouse atPixel(int x, int y) { return atFull(16 + cell * x + cell / 2, 64 + cell * y + cell / 2); }
    // The first frame presses the left button and the rest hold it. The final frame away from the
    // grid, at (500, 380), releases it and so ends the stroke.
    void stroke(std::initializer_list<std::pair<int, int>> pixels, bool right = false, bool shift = false)
    {
        bool first = true;
        for (auto [x, y] : pixels) {
            frame({.mouse = atPixel(x, y), .leftPressed = first && !right, .leftHeld = !right, .rightHeld = right,
                   .shift = shift});
            first = false;
        }
        frame({.mouse = atFull(500, 380)});
    }
    void clearFrame0()
    {
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++)
                currentCharacter.setPixel(x, y, 0, 0);
    }
};

TEST_F(PixelEditorTest, PaintEraseAndUndoTheLastStroke)
{
    open(EDITOR_CHARACTER, EDITOR_TAB_TILE);
    clearFrame0();
    // Entry 7 is painted across two pixels in one stroke, so a single undo has both pixels to take
    // back.
    editor.colourIndex = 7;
    stroke({{2, 3}, {3, 3}});
    EXPECT_EQ(currentCharacter.getPixel(2, 3, 0), RED_PIXEL);
    EXPECT_EQ(currentCharacter.getPixel(3, 3, 0), RED_PIXEL);
    editor.colourIndex = 0;
    stroke({{4, 4}});
    EXPECT_EQ(currentCharacter.getPixel(4, 4, 0), 0xFF000000u) << "entry 0 is opaque black";
    stroke({{2, 3}}, true);
    EXPECT_EQ(currentCharacter.getPixel(2, 3, 0), 0u) << "the right button erases";

    // A picking stroke takes no snapshot: undo goes back before the last painted stroke.
    stroke({{3, 3}}, false, true);
    EXPECT_EQ(editor.colourIndex, 7);
    // Typed 26 with CONTROL held is CTRL+Z.
    frame({.typed = 26, .control = true});
    // Undo takes back the black pixel at (4, 4) and leaves the red pixels from earlier strokes.
    EXPECT_EQ(currentCharacter.getPixel(4, 4, 0), 0u);
    EXPECT_EQ(currentCharacter.getPixel(3, 3, 0), RED_PIXEL);
    EXPECT_EQ(currentCharacter.getPixel(2, 3, 0), RED_PIXEL) << "the erase was part of no painted stroke";
}

TEST_F(PixelEditorTest, StripChoosesTheFrameAndTheLastFrameIsFiveRowsHigh)
{
    open(EDITOR_CHARACTER, EDITOR_TAB_TILE);
    // Frame cells of the strip are 48 wide, so x 48 * 6 + 30 selects frame 6.
    clickFull(48 * 6 + 30, 300);
    EXPECT_EQ(editor.paintTarget, 6);
    editor.colourIndex = 7;
    // In frame 6, row 4 still takes paint while row 5 lies outside the frame.
    stroke({{1, 4}, {1, 5}});
    EXPECT_EQ(currentCharacter.getPixel(1, 4, 6), RED_PIXEL);
    EXPECT_NE(currentCharacter.getPixel(1, 5, 6), RED_PIXEL);
}

TEST_F(PixelEditorTest, RegionCutAndPasteAreClippedAndKeepTransparency)
{
    open(EDITOR_TILESET, EDITOR_TAB_TILE);
    editor.paintTarget = TILE_WALL;
    // The tileset picture is 32 by 32, so the grid uses 6-pixel cells.
    cell = 6;
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
            customTileset.setPixel(x, y, TILE_WALL, 0xFF0000FFu);
    // A green line on row 3 and a transparent pixel at (5, 5) inside the blue wall give the
    // clipboard known values.
    for (int i = 3; i <= 12; i++)
        customTileset.setPixel(i, 3, TILE_WALL, 0xFF00FF00u);
    customTileset.setPixel(5, 5, TILE_WALL, 0);

    frame();
    clickFull(480, 74);
    EXPECT_EQ(editor.clipMode, CLIP_CHOOSE);
    // Cut is refused in CLIP_CHOOSE until a region has been dragged.
    clickFull(480, 108);
    EXPECT_EQ(editor.clipMode, CLIP_CHOOSE) << "no cut before a region is chosen";
    // Dragged from the bottom right to the top left.
    frame({.mouse = atPixel(12, 12), .leftPressed = true});
    frame({.mouse = atPixel(3, 3), .leftHeld = true});
    clickFull(480, 108);
    EXPECT_EQ(editor.clipMode, CLIP_PASTE);
    // The region is normalised, so a drag from 12 to 3 gives start 3 and end 12.
    EXPECT_EQ(editor.clipStartX, 3);
    EXPECT_EQ(editor.clipEndX, 12);
    // The clipboard has 32 pixels per row from the region's top left. Entry 0 is pixel (3, 3) and
    // entry 2 * 32 + 2 is the transparent pixel (5, 5).
    EXPECT_EQ(editor.clipboard[0 * 32 + 0], 0xFF00FF00u);
    EXPECT_EQ(editor.clipboard[2 * 32 + 2], 0u);
    EXPECT_EQ(customTileset.getPixel(7, 7, TILE_WALL), 0u) << "cut clears the region";

    // A paste at (28, 0) is clipped at column 31, so only four columns of the green top row land.
    click(atPixel(28, 0));
    for (int x = 28; x < 32; x++)
        EXPECT_EQ(customTileset.getPixel(x, 0, TILE_WALL), 0xFF00FF00u) << x;
    EXPECT_EQ(customTileset.getPixel(27, 0, TILE_WALL), 0xFF0000FFu);
    // Pixel (30, 2) gets clipboard pixel (2, 2), which is transparent, so the blue wall shows
    // through.
    EXPECT_EQ(customTileset.getPixel(30, 2, TILE_WALL), 0xFF0000FFu) << "transparent pixels leave the picture";
    EXPECT_EQ(editor.clipMode, CLIP_PASTE) << "the paste stays armed";
    // Palette cells are 12 wide from x 254, so this click picks entry 3 and returns to painting.
    clickFull(254 + 12 * 3 + 6, 64 + 6);
    EXPECT_EQ(editor.clipMode, CLIP_PAINT);
    EXPECT_EQ(editor.colourIndex, 3);
}

TEST_F(PixelEditorTest, GridButtonCyclesAndStyleButtonsSetTheTilesetsOwnStyle)
{
    open(EDITOR_TILESET, EDITOR_TAB_TILE);
    for (int expected : {1, 2, 3, 0}) {
        // The grid button cycles through modes 1, 2, 3 and back to 0.
        clickFull(480, 170);
        EXPECT_EQ(gridMode, expected);
    }
    // The platform's style buttons (kind 6 starts at x 340).
    clickFull(340 + 20, 316 + 10 * 2 + 4);
    EXPECT_EQ(customTileset.slotStyles[CUSTOM_TILESET_SLOT][1], 2);
}

} // namespace
