// The extras page and the pages it leads to, driven by whole frames: the entries by screen and
// editor, the gallery round trip, the editors, the speedrun pages, the achievements and the lists.
#include "game/actors/achievements.h"
#include "game/ui/speedrun_table.h"
#include "game/world/character.h"
#include "game/world/map.h"
#include "game/world/map_list.h"
#include "game/world/room.h"
#include "game/world/tileset.h"
#include "tests/menus/menu_frames.h"

#include <cstdio>
#include <vector>

namespace {

using ExtrasPagesTest = MenuFrames;

// The extras page is rebuilt on each opening from the current screen and the editor link: eight
// entries on the title, five on SCREEN_PLAY, and four once linkCalls.editorOn reports the editor.
// SetUp and installTestLinks put both back before the next test.
TEST_F(ExtrasPagesTest, EntriesFollowTheScreenAndTheEditor)
{
    openOptions(OPTIONS_EXTRAS);
    ASSERT_EQ(menuList.count, 8);
    EXPECT_EQ(entry(0), "SELECT CHAR");
    EXPECT_EQ(entry(4), "LEVEL EDITOR");
    EXPECT_EQ(entry(6), "CHARACTER EDITOR");

    game.screen = SCREEN_PLAY;
    openOptions(OPTIONS_EXTRAS);
    ASSERT_EQ(menuList.count, 5);
    EXPECT_EQ(entry(3), "TWITCH FRIENDS");
    EXPECT_EQ(entry(4), "BACK");

    linkCalls.editorOn = 1;
    openOptions(OPTIONS_EXTRAS);
    ASSERT_EQ(menuList.count, 4);
    EXPECT_EQ(entry(0), "ACHIEVEMENTS");

    // Escape changes the page during its own frame; the extra frame() lets the root list be built
    // before its cursor is read.
    escape();
    frame();
    EXPECT_EQ(optionsMenu.page, OPTIONS_ROOT);
    EXPECT_EQ(menuList.cursor, 0);  // EXTRA OPTIONS
}

// On the title, entry 6 leaves the options menu for its own screen. Escaping that screen lands on
// the title, and the next frame reopens the extras page with the cursor back on id 6.
TEST_F(ExtrasPagesTest, GalleryRoundTripHighlightsTwitchFriends)
{
    openOptions(OPTIONS_EXTRAS);
    chooseId(6);
    EXPECT_EQ(game.screen, SCREEN_TWITCH_FRIENDS);
    frame();
    EXPECT_EQ(textAt(72, 8), "TWITCH FRIENDS");
    escape();
    EXPECT_EQ(game.screen, SCREEN_TITLE);
    frame();
    EXPECT_EQ(optionsMenu.page, OPTIONS_EXTRAS);
    EXPECT_EQ(menuList.cursorId, 6);
}

TEST_F(ExtrasPagesTest, LevelEditorStartsOnThePlayScreen)
{
    openOptions(OPTIONS_EXTRAS);
    // customHeroSkin is set first so the test shows that starting the map editor clears it.
    customHeroSkin = 1;
    chooseId(4);
    EXPECT_EQ(linkCalls.editorKind, EDITOR_KIND_MAP);
    EXPECT_EQ(linkCalls.editorTab, 6);
    EXPECT_EQ(customHeroSkin, 0);
    EXPECT_EQ(optionsMenu.active, 0);
    EXPECT_EQ(game.screen, SCREEN_PLAY);
}

// Speedrun entry 2 is two presses down from entry 0. Choosing it flips config.showTimer, and the
// rebuilt list keeps the cursor on entry 2.
TEST_F(ExtrasPagesTest, SpeedrunPagesLeaderboardAndRules)
{
    openOptions(OPTIONS_EXTRAS);
    chooseId(2);
    frame();
    ASSERT_EQ(optionsMenu.page, OPTIONS_SPEEDRUNS);
    EXPECT_EQ(entry(2), "SHOW TIMER: NO");
    down();
    down();
    choose();
    EXPECT_EQ(config.showTimer, 1);
    frame();
    EXPECT_EQ(entry(2), "SHOW TIMER: YES");
    EXPECT_EQ(menuList.cursor, 2);

    // Two presses up return to entry 0, which opens the world leaderboard.
    up();
    up();
    choose();
    ASSERT_EQ(optionsMenu.page, OPTIONS_LEADERBOARD);
    frame();
    EXPECT_EQ(textAt(24, 8), "WORLD LEADERBOARD");
    // Rows start at y 32 and are 16 apart, with names at x 32 and times at x 184. The rank at y 32
    // + 16 * 7 = 144 reads "8", so rows are numbered from one.
    EXPECT_EQ(textAt(32, 32), speedrunTable.names[0]);
    EXPECT_EQ(textAt(184, 48), speedrunTable.times[1]);
    EXPECT_EQ(textAt(16, 32 + 16 * 7), "8");

    // The row is forced to 0 so the press up tests the lower bound. The move sound plays only when
    // the row actually changes.
    speedrunTable.selectedRow = 0;
    up();  // already on the first row: nothing, no sound
    EXPECT_EQ(speedrunTable.selectedRow, 0);
    EXPECT_FALSE(soundManager.playedThisFrame[soundManager.sfxIds[SFX_MENU_MOVE]]);
    down();
    EXPECT_EQ(speedrunTable.selectedRow, 1);
    EXPECT_TRUE(soundManager.playedThisFrame[soundManager.sfxIds[SFX_MENU_MOVE]]);
    frame({typed('v')});
    EXPECT_EQ(pendingUrl, speedrunTable.videoUrlOf(1));
    ASSERT_NE(pendingUrl, nullptr);
    // A row whose name starts with '-' has no video.
    speedrunTable.names[1][0] = '-';
    // pendingUrl is cleared first, so a null after 'V' shows the key set no URL for the dashed
    // row.
    pendingUrl = nullptr;
    frame({typed('V')});
    EXPECT_EQ(pendingUrl, nullptr);
    // load() restores the edited names. Ten presses down stop at row 7, the last of the eight
    // rows.
    speedrunTable.load();
    for (int i = 0; i < 10; i++)
        down();
    EXPECT_EQ(speedrunTable.selectedRow, 7);
    speedrunTable.selectedRow = 0;

    // The leaderboard returns to the speedrun page with the cursor on entry 0, the one that opened
    // it. One press down then reaches the rules.
    escape();
    frame();
    EXPECT_EQ(optionsMenu.page, OPTIONS_SPEEDRUNS);
    EXPECT_EQ(menuList.cursor, 0);
    down();
    choose();
    ASSERT_EQ(optionsMenu.page, OPTIONS_SPEEDRUN_RULES);
    frame();
    EXPECT_EQ(textAt(24, 8), "RULES");
    frame({key(KEY_SPACE), vk(VK_SPACE_KEY)});  // fire leaves the rules
    frame();
    EXPECT_EQ(optionsMenu.page, OPTIONS_SPEEDRUNS);
    // The rules return the cursor to entry 1, the one that opened them.
    EXPECT_EQ(menuList.cursor, 1);
    escape();
    frame();
    EXPECT_EQ(optionsMenu.page, OPTIONS_EXTRAS);
    EXPECT_EQ(menuList.cursorId, 2);
    config.showTimer = 0;
}

// Achievement 3 is marked done, and the runFacts link reports a saved run, which decides the
// PACIFIST status below.
TEST_F(ExtrasPagesTest, AchievementsShowIconsAndStatus)
{
    gaming.achievementFlags[3] = 1;
    menuLinks.runFacts = [](t_runFacts* facts) {
        facts->stateFlags = RUN_SAVED;
        return 1;
    };
    openOptions(OPTIONS_EXTRAS);
    chooseId(1);
    frame();
    ASSERT_EQ(optionsMenu.page, OPTIONS_ACHIEVEMENTS);
    // Icons sit 20 pixels apart from x 48. Achievement 3, which is done, is drawn with image 236 +
    // 3 at x 48 + 60, while the first cell, not done, is drawn with image 296.
    EXPECT_EQ(drawnAt(&bankMisc, 236 + 3, 48 + 60, 40), 1);
    EXPECT_EQ(drawnAt(&bankMisc, 296, 48, 40), 1);
    EXPECT_EQ(textAt(24, 160), "STATUS:TO BE DONE");

    for (int i = 0; i < 3; i++)
        right();
    EXPECT_EQ(optionsMenu.gridX, 3);
    EXPECT_EQ(textAt(24, 160), "STATUS:ACOMPLISHED");
    EXPECT_EQ(textAt(24, 108), achievementName(3));

    // PACIFIST in a run that was saved: failed, and the saving note.
    down();
    right();
    // One press down and one right from column 3, row 0 reach (4, 1), which is cell 4 + 8 * 1 =
    // 12.
    EXPECT_EQ(optionsMenu.gridX + 8 * optionsMenu.gridY, 12);
    EXPECT_EQ(textAt(24, 148), "(SAVING GAME NOT ALLOWED)");
    EXPECT_EQ(textAt(24, 160), "STATUS:FAILED");

    // Holding down and right together for ten frames stops the cursor at column 7, row 2, so it is
    // clamped to an 8 by 3 grid.
    for (int i = 0; i < 10; i++)
        frame({key(KEY_DOWN), vk(VK_DOWN_KEY), key(KEY_RIGHT), vk(VK_RIGHT_KEY)});
    EXPECT_EQ(optionsMenu.gridX, 7);
    EXPECT_EQ(optionsMenu.gridY, 2);

    escape();
    frame();
    EXPECT_EQ(optionsMenu.page, OPTIONS_EXTRAS);
    EXPECT_EQ(menuList.cursorId, 1);
    gaming.achievementFlags[3] = 0;
}

// The cursor frames the icon under it with one corner in each corner of its square, which
// shrinks by one on each side while it blinks.
TEST_F(ExtrasPagesTest, AchievementCursorFramesTheIcon)
{
    // Two presses right and one down put the cursor on column 2, row 1. Cells are 20 pixels apart
    // from (46, 38), which gives x0 = 86 and y0 = 58.
    openOptions(OPTIONS_EXTRAS);
    chooseId(1);
    right();
    right();
    down();
    ASSERT_EQ(optionsMenu.page, OPTIONS_ACHIEVEMENTS);
    const float x0 = 46 + 20 * 2, y0 = 38 + 20 * 1;
    int seen[2] = {0, 0};
    for (int f = 0; f < 30; f++) {
        frame();
        std::vector<const t_sprite*> corners;
        for (int i = 0; i < spriteRecorder.spriteCount; i++) {
            const t_sprite& s = spriteRecorder.sprites[i];
            if (s.bank == &bankMisc && s.imgChosen == bankMisc.images.list + 134)
                corners.push_back(&s);
        }
        ASSERT_EQ(corners.size(), 4u);
        // Recorded sprite positions are twice the screen units, as in drawnAt. The blink state is
        // read from where the first corner lies.
        const bool blinking = corners[0]->x == 2 * (x0 + 1);
        seen[blinking]++;
        const float x = blinking ? x0 + 1 : x0, y = blinking ? y0 + 1 : y0, side = blinking ? 14 : 16;
        struct Corner {
            float x, y;
            int flipX, flipY;
        } expected[4] = {{x, y, 0, 0}, {x + side, y, 1, 0}, {x + side, y + side, 1, 1}, {x, y + side, 0, 1}};
        for (const Corner& c : expected) {
            int found = 0;
            for (const t_sprite* s : corners)
                found += s->x == 2 * c.x && s->y == 2 * c.y && s->flipX == c.flipX && s->flipY == c.flipY;
            EXPECT_EQ(found, 1) << "corner " << c.x << "," << c.y << " frame " << f;
        }
    }
    // Thirty frames are enough to see both the still and the blinking frame.
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
}

TEST_F(ExtrasPagesTest, MapListShowsThirtyOneMapsAndKeepsAFailedOne)
{
    // The real list is copied and restored at the end, because this test fills it with forty
    // invented maps.
    const t_mapList kept = mapList;
    mapList.count = 40;
    for (int i = 0; i < 40; i++) {
        std::snprintf(mapList.titles[i], sizeof mapList.titles[i], "MAP %d", i);
        std::snprintf(mapList.fileNames[i], sizeof mapList.fileNames[i], "maps/m%d.map", i);
        std::snprintf(mapList.descriptions[i], sizeof mapList.descriptions[i], "ABOUT %d", i);
    }
    openOptions(OPTIONS_MAP_LIST);
    // Only maps 0 to 30 are listed, plus BACK, which makes 32 entries.
    ASSERT_EQ(menuList.count, 32);
    EXPECT_EQ(entry(30), "MAP 30");
    EXPECT_EQ(entry(31), "BACK");
    down();
    down();
    EXPECT_EQ(textAt(16, 120), "ABOUT 2");

    // A start result of 0 is a failed load. The menu stays open with the cursor still on the map.
    linkCalls.customMapResult = 0;
    choose();
    EXPECT_EQ(linkCalls.customMaps, 1);
    EXPECT_EQ(linkCalls.customMapName, "maps/m2.map");
    frame();
    EXPECT_EQ(optionsMenu.active, 1);
    EXPECT_EQ(menuList.cursor, 2);
    // The game tells why while the list stays.
    mapLoadFailedTimer = 1;
    frame();
    EXPECT_EQ(textAt(16, 80), "GAME COULD NOT BE LOADED");
    mapLoadFailedTimer = 0;

    // A start result of 1 closes the menu at once.
    linkCalls.customMapResult = 1;
    choose();
    EXPECT_EQ(linkCalls.customMaps, 2);
    EXPECT_EQ(optionsMenu.active, 0);
    // The title beneath does not take the map's place in the list for its own choice.
    EXPECT_EQ(menuList.selectedId, 0);
    frame();
    EXPECT_EQ(optionsMenu.active, 0);
    mapList = kept;
}

// Opened from extras, the source page escapes back to extras with the cursor on id 3. Opened on
// the troll screen, it closes the menu instead.
TEST_F(ExtrasPagesTest, CharacterSourceLeavesByWhereItWasOpened)
{
    openOptions(OPTIONS_EXTRAS);
    chooseId(3);
    frame();
    ASSERT_EQ(optionsMenu.page, OPTIONS_CHARACTER_SOURCE);
    escape();
    frame();
    EXPECT_EQ(optionsMenu.page, OPTIONS_EXTRAS);
    EXPECT_EQ(menuList.cursorId, 3);

    // On the troll screen the page hands the frame back.
    game.screen = SCREEN_TROLL;
    openOptions(OPTIONS_CHARACTER_SOURCE);
    escape();
    EXPECT_EQ(optionsMenu.active, 0);
}

TEST_F(ExtrasPagesTest, CharacterGridPicksTheHeroAndBacksOutRestoringIt)
{
    // With workshopReady at 0 the source's entry 2 waits on its own page. It moves on to the grid
    // in the first frame after workshopReady becomes 1.
    currentCharacter.workshopReady = 0;
    openOptions(OPTIONS_CHARACTER_SOURCE);
    chooseId(2);
    ASSERT_EQ(optionsMenu.page, OPTIONS_WAIT_CHARACTERS);
    frame();
    EXPECT_EQ(textAt(16, 80), "DOWNLOADING FROM WORKSHOP...");
    currentCharacter.workshopReady = 1;
    frame();
    ASSERT_EQ(optionsMenu.page, OPTIONS_CHARACTER_GRID);
    frame();
    // No listed characters: only the built-in hero, whose name is centred.
    EXPECT_EQ(currentCharacter.count, 0);
    // Names are centred as x = 4 * (30 - length): 100 for the five letters of BROOK, and 88 for
    // ROBO KID below.
    EXPECT_EQ(textAt(4 * (30 - 5), 117), "BROOK");
    for (int i = 0; i < 3; i++)
        frame({key(KEY_DOWN), vk(VK_DOWN_KEY)});
    EXPECT_EQ(optionsMenu.gridY, 0);  // (0 + 1) div 8

    // storeSlot(0) keeps the title. Escape brings it back over the later change.
    std::strcpy(currentCharacter.title, "SHOWN BEFORE");
    currentCharacter.storeSlot(0);
    std::strcpy(currentCharacter.title, "CHANGED");
    escape();
    EXPECT_STREQ(currentCharacter.title, "SHOWN BEFORE");
    frame();
    EXPECT_EQ(optionsMenu.page, OPTIONS_CHARACTER_SOURCE);
    EXPECT_EQ(menuList.cursorId, 2);  // FROM STEAM WORKSHOP

    // The built-in hero picked over a paused game closes the menu.
    game.screen = SCREEN_PLAY;
    game.pauseOpen = 1;
    customHeroSkin = 1;
    openOptions(OPTIONS_CHARACTER_GRID);
    frame({key(KEY_RETURN), vk(VK_ENTER)});
    EXPECT_EQ(customHeroSkin, 0);
    EXPECT_EQ(game.pauseOpen, 0);
    EXPECT_EQ(optionsMenu.active, 0);

    // Inside the editor the built-in hero cannot be picked.
    linkCalls.editorOn = 1;
    customHeroSkin = 1;
    openOptions(OPTIONS_CHARACTER_GRID);
    frame({key(KEY_RETURN), vk(VK_ENTER)});
    EXPECT_EQ(customHeroSkin, 1);
    EXPECT_EQ(optionsMenu.active, 1);
    customHeroSkin = 0;
    currentCharacter.workshopReady = 0;
}

// The captureless lambdas write their results to these statics. They are reset here because
// statics outlive each run of the test.
TEST_F(ExtrasPagesTest, CharacterGridPicksAListedCharacterOrAMobSkin)
{
    static int trollPicked = 0;
    static std::string skinFile;
    static int skinType = 0;
    trollPicked = 0;
    menuLinks.setTrollHeroPicked = [] { trollPicked++; };
    menuLinks.setMobTypeSkin = [](int type, const char* file, int) {
        skinType = type;
        skinFile = file;
    };
    currentCharacter.clear();
    std::strcpy(currentCharacter.title, "ROBO KID");
    std::strcpy(currentCharacter.description, "SMALL BUT LOUD");
    // The character is saved and then cleared, so the grid can only show it by reading the saved
    // file.
    ASSERT_TRUE(currentCharacter.save("robo.chr"));
    currentCharacter.clear();

    openOptions(OPTIONS_CHARACTER_SOURCE);
    chooseId(1);
    frame();
    ASSERT_EQ(optionsMenu.page, OPTIONS_CHARACTER_GRID);
    ASSERT_EQ(currentCharacter.count, 1);
    right();
    EXPECT_EQ(optionsMenu.gridX, 1);
    EXPECT_EQ(textAt(4 * (30 - 8), 117), "ROBO KID");
    EXPECT_EQ(textAt(16, 128), "SMALL BUT LOUD");
    right();  // no cell 2: the cursor may go there but nothing is shown or picked
    EXPECT_EQ(optionsMenu.gridX, 2);
    frame({key(KEY_RETURN), vk(VK_ENTER)});
    EXPECT_EQ(optionsMenu.page, OPTIONS_CHARACTER_GRID);
    left();

    // One press left returns to cell 1, the listed character. Picking it there sets the custom
    // skin and calls the troll-hero link once.
    customHeroSkin = 0;
    frame({key(KEY_RETURN), vk(VK_ENTER)});
    EXPECT_EQ(customHeroSkin, 1);
    EXPECT_EQ(trollPicked, 1);
    EXPECT_STREQ(currentCharacter.title, "ROBO KID");
    // From the title the pick returns to the extras page.
    EXPECT_EQ(optionsMenu.page, OPTIONS_EXTRAS);
    frame();
    EXPECT_EQ(menuList.cursorId, 3);

    // Opened for a mob type, the pick becomes that type's skin.
    openOptions(OPTIONS_CHARACTER_GRID);
    // With a mob type set, the pick goes to setMobTypeSkin with the path chars/robo.chr.
    // trollPicked staying 1 shows the troll-hero link is not called again.
    optionsMenu.skinMobType = 12;
    optionsMenu.listSource = 1;
    optionsMenu.rebuild = 0;
    frame();
    right();
    frame({key(KEY_RETURN), vk(VK_ENTER)});
    EXPECT_EQ(skinType, 12);
    EXPECT_EQ(skinFile, "chars/robo.chr");
    EXPECT_EQ(trollPicked, 1);
    customHeroSkin = 0;
    gaming.cloudDelete("chars/robo.chr");
}

TEST_F(ExtrasPagesTest, TilesetListLoadsThePickForTheEditorAndHandsTheFrameBack)
{
    static std::string named;
    menuLinks.setContentFileName = [](const char* name) { named = name ? name : "(none)"; };
    std::strcpy(customTileset.title, "MOSSY BRICKS");
    std::strcpy(customTileset.description, "GREEN AND DAMP");
    // The saved tileset is listed from the cloud folder as tilesets/mossy.bkg and deleted at the
    // end.
    ASSERT_TRUE(customTileset.save("mossy.bkg"));

    openOptions(OPTIONS_TILESET_SOURCE);
    EXPECT_EQ(entry(2), "ORIGINAL TILESET");
    chooseId(1);
    ASSERT_EQ(optionsMenu.page, OPTIONS_TILESET_LIST);
    EXPECT_EQ(optionsMenu.listSource, 1);
    frame();
    ASSERT_EQ(menuList.count, 2);
    EXPECT_EQ(entry(0), "MOSSY BRICKS");
    EXPECT_EQ(textAt(16, 120), "GREEN AND DAMP");

    std::strcpy(customTileset.title, "CHANGED");
    frame({key(KEY_RETURN), vk(VK_ENTER)});
    // Clearing actions lets update() run without the Enter press. It returns 0 once the pick is
    // loaded, and the reload puts back the saved title over CHANGED.
    actions = t_actions{};
    EXPECT_EQ(optionsMenu.update(), 0);  // loaded: the frame goes back to the editor
    EXPECT_EQ(optionsMenu.active, 0);
    EXPECT_STREQ(customTileset.title, "MOSSY BRICKS");
    EXPECT_EQ(named, "tilesets/mossy.bkg");

    // Leaving the source page closes the menu.
    openOptions(OPTIONS_TILESET_SOURCE);
    escape();
    EXPECT_EQ(optionsMenu.active, 0);
    gaming.cloudDelete("tilesets/mossy.bkg");
}

} // namespace
