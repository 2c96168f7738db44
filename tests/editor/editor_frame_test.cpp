// The frame every tab shares: tabs and their keys, test play, hero placement, the palette row,
// the world overview and the end-of-frame fix-up.
#include "game/ui/title_menu.h"
#include "tests/editor/editor_test_support.h"

namespace {

TEST_F(EditorTest, TabsFollowKeysAndClicksButMapTabsOnlyForMaps)
{
    // The character editor starts on HELP, so the F-keys and the blank tab labels can be tried
    // from a known tab.
    open(EDITOR_CHARACTER, EDITOR_TAB_HELP);
    // KEY_F1 + 2 is F3. In the character editor that tab position has no label, so the tab stays
    // on HELP.
    frame({.keys = {KEY_F1 + 2}});
    EXPECT_EQ(editor.tab, EDITOR_TAB_HELP) << "F3 selects nothing in the character editor";
    // Tab labels are 80 wide along y 40 of the full layout, so x 80 * 3 + 20 lies inside the
    // fourth label.
    clickFull(80 * 3 + 20, 40);
    EXPECT_EQ(editor.tab, EDITOR_TAB_HELP) << "the blank labels cannot be clicked";
    // A nonzero selection shows that a tab switch resets it to 0.
    editor.selection = 4;
    frame({.keys = {KEY_F1 + 5}});
    EXPECT_EQ(editor.tab, EDITOR_TAB_DISK);
    EXPECT_EQ(editor.selection, 0);
    EXPECT_EQ(customHeroSkin, 1) << "the hero is shown in the character being edited";

    // Order matters here: the title screen switches the editor off first, and only the editor
    // frame after it drops the custom hero and clears the seen character kind.
    titleMenu.update();
    EXPECT_EQ(editor.active, 0) << "the title screen switches the editor off";
    frame();
    EXPECT_EQ(customHeroSkin, 0) << "leaving the character editor drops the custom hero";
    EXPECT_EQ(editor.characterKindSeen, 0);

    open(EDITOR_MAP, EDITOR_TAB_HELP);
    // The same kind of click one label to the left does select a tab in the map editor, because
    // label 2 there is MOBS.
    clickFull(80 * 2 + 20, 40);
    EXPECT_EQ(editor.tab, EDITOR_TAB_MOBS);
}

TEST_F(EditorTest, PlayOnALimitedTimeMapRestartsTheCountdown)
{
    open(EDITOR_MAP, EDITOR_TAB_GAME);
    // Three minutes of limit must come out as a runTime of 18000 when play starts.
    worldMap.flags = MAP_LIMITED_TIME | MAP_NO_SAVING;
    worldMap.timeLimitMinutes = 3;
    frame({.keys = {KEY_F1}});
    EXPECT_EQ(editor.tab, EDITOR_TAB_PLAY);
    EXPECT_EQ(game.runTime, 18000);
    // Pressing F1 again while already playing restarts the countdown from its full value instead
    // of keeping 5.
    game.runTime = 5;
    frame({.keys = {KEY_F1}});
    EXPECT_EQ(game.runTime, 18000);
    EXPECT_EQ(editorFreezesWorld(), 0) << "test play lets the world run";
    // F2 leaves test play, so the world freezes again and the editor asks for the centre layout.
    frame({.keys = {KEY_F1 + 1}});
    EXPECT_EQ(editorFreezesWorld(), 1);
    EXPECT_EQ(editorWantsCentreLayout(), 1);
}

TEST_F(EditorTest, HeroIsPlacedUnderTheMouseWithinTheRoom)
{
    open(EDITOR_MAP, EDITOR_TAB_HELP);
    struct Case {
        Mouse at;
        float x, y;
    } cases[] = {{atFull(0, 0), 8, 32}, {atFull(511, 383), 234, 166}, {atFull(200, 200), 92, 84}};
    for (const Case& c : cases) {
        frame({.mouse = c.at, .typed = 'P'});
        EXPECT_EQ(hero.x, c.x);
        EXPECT_EQ(hero.y, c.y);
    }
    // The hero is still at (92, 84) from the last case, so any other letter must leave it there.
    frame({.mouse = atFull(300, 300), .typed = 'x'});
    EXPECT_EQ(hero.x, 92) << "only P places the hero";
}

TEST_F(EditorTest, PaletteRowTakesClicksAndDigits)
{
    open(EDITOR_MAP, EDITOR_TAB_MOBS);
    // A digit picks the entry one below it, so '3' selects entry 2.
    frame({.typed = '3'});
    EXPECT_EQ(editor.selection, 2);
    // Entries from the 25th on lie in a second row: entry 25 at (21, 16).
    click(atFull(21 + 8, 16 + 8));
    EXPECT_EQ(editor.selection, 25);
    // Entries are 20 pixels wide from x 1, so x 1 + 20 * 4 + 8 is the middle of entry 4 on the
    // first row.
    click(atFull(1 + 20 * 4 + 8, 8));
    EXPECT_EQ(editor.selection, 4);
    open(EDITOR_MAP, EDITOR_TAB_TILE);
    // With seven entries, '9' would ask for entry 8, which lies past the end.
    frame({.typed = '9'});
    EXPECT_NE(editor.selection, 8) << "the TILE palette has seven entries";
}

TEST_F(EditorTest, OverviewUnderShiftPicksARoom)
{
    open(EDITOR_MAP, EDITOR_TAB_MOBS);
    // Room (5, 2) of the overview: 32 x 24 cells from (0, 64).
    frame({.mouse = atFull(5 * 32 + 10, 64 + 2 * 24 + 10), .leftPressed = true, .shift = true});
    EXPECT_EQ(currentRoom.roomX, 5);
    EXPECT_EQ(currentRoom.roomY, 2);
    open(EDITOR_MAP, EDITOR_TAB_GAME);
    // On GAME a shifted click over room (1, 0) must leave the room at (5, 2).
    frame({.mouse = atFull(1 * 32 + 10, 64 + 10), .leftPressed = true, .shift = true});
    EXPECT_EQ(currentRoom.roomX, 5) << "no overview on the GAME tab";
}

TEST_F(EditorTest, NeighbourViewsOnlyInsideTheWorldAndAClickMovesThere)
{
    open(EDITOR_MAP, EDITOR_TAB_TILE);
    // Room (0, 0) has no room to its left or above, so only the views toward (1, 0) and (0, 1) lie
    // inside the world.
    goTo(0, 0);
    frame();
    EXPECT_EQ(currentRoom.roomX, 0);
    EXPECT_EQ(currentRoom.roomY, 0);
    // The view right of the centre: window x beyond the centre view, same height.
    frame({.mouse = {144 + 256 + 40, 148 + 40}, .leftPressed = true});
    EXPECT_EQ(currentRoom.roomX, 1);
    EXPECT_EQ(currentRoom.roomY, 0);
    // Set by hand so that the next frame can show it being cleared.
    editor.saved = 1;
    frame();
    EXPECT_EQ(editor.saved, 0) << "entering the rooms every frame clears the saved state";
}

TEST_F(EditorTest, BusyScreenWhileAnUploadRuns)
{
    open(EDITOR_MAP, EDITOR_TAB_TILE);
    // An upload is marked as running. It is reset to 0 at the end so that later tests see no
    // upload.
    gaming.workshop.uploadState = 1;
    // Mouse, F6 and a typed 'p' arrive in one frame, and none of them may reach the editor.
    frame({.mouse = atFull(300, 300), .keys = {KEY_F1 + 5}, .typed = 'p'});
    EXPECT_EQ(editor.tab, EDITOR_TAB_TILE) << "the busy screen locks the editor";
    // The hero keeps x 100, so the 'p' placed nothing.
    EXPECT_EQ(hero.x, 100);
    EXPECT_EQ(textAt(64, 80), "UPLOADING MAP...");
    EXPECT_EQ(textAt(0, 16), "") << "no tab bar under the busy screen";
    gaming.workshop.uploadState = 0;
}

TEST_F(EditorTest, HostFrameSkipsTheRoomAfterAFullScreenPanel)
{
    // Counts the recorded sprites whose bank is the current room's, which tells whether the room
    // was drawn in a host frame.
    auto roomSprites = [] {
        int n = 0;
        for (int i = 0; i < spriteRecorder.spriteCount; i++)
            n += spriteRecorder.sprites[i].bank == currentRoom.bank;
        return n;
    };
    open(EDITOR_MAP, EDITOR_TAB_GAME);
    spriteRecorder.clear();
    editorHostFrame();
    EXPECT_GT(roomSprites(), 0);
    // hideRoom is set during the DISK frame, and only the host frame after it leaves the room out,
    // so the count is taken after a second frame.
    editor.tab = EDITOR_TAB_DISK;
    editorHostFrame();
    EXPECT_EQ(editor.hideRoom, 1);
    spriteRecorder.clear();
    editorHostFrame();
    EXPECT_EQ(roomSprites(), 0);
}

TEST_F(EditorTest, HelpTabHidesTheRoom)
{
    open(EDITOR_TILESET, EDITOR_TAB_HELP);
    frame();
    EXPECT_EQ(editor.hideRoom, 1);
    EXPECT_EQ(textAt(0, 16), "PLAY");
    EXPECT_EQ(textAt(40, 16), "PICS");
    EXPECT_EQ(textAt(8, 48), "USE MOUSE IN EDITOR:");
    EXPECT_EQ(textAt(8, 104), " CRTL+Z: UNDO");
    EXPECT_EQ(textAt(8, 144), "F1,F2..F9: SELECT EDIT MODE");
    // Switching to the tileset editor makes the next room entered through goTo use the custom
    // tileset.
    EXPECT_EQ(worldLinks.tilesetEditorActive(), 1);
    goTo(7, 3);
    EXPECT_EQ(currentRoom.customTileset, 1) << "the test room shows the tileset being painted";
}

} // namespace
