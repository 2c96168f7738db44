// The options menu's page machine driven by whole frames: the first-run language page, the root,
// video, sound, controls and redefine pages, the play modes, and what each does to the settings.
#include "game/world/map_list.h"
#include "tests/menus/menu_frames.h"

#include <gmock/gmock.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using OptionsMenuTest = MenuFrames;

TEST_F(OptionsMenuTest, FirstRunAsksOnlyForTheLanguage)
{
    // game.init() found no settings file.
    EXPECT_EQ(firstInitOpenedLanguages, 1);

    optionsMenu.reset();
    optionsMenu.active = 1;
    optionsMenu.page = OPTIONS_LANGUAGES;
    optionsMenu.listSource = 1;
    frame();
    ASSERT_EQ(menuList.count, 5);  // no BACK on a first run
    EXPECT_EQ(entry(0), "ENGLISH");
    EXPECT_EQ(entry(2), "FRAN\307AIS");
    escape();
    EXPECT_EQ(optionsMenu.active, 1);
    EXPECT_EQ(optionsMenu.page, OPTIONS_LANGUAGES);

    down();
    choose();
    EXPECT_EQ(language, 1);
    EXPECT_EQ(optionsMenu.active, 0);
    EXPECT_EQ(titleMenu.rebuildCursor, 1);
    // The choice was saved at once.
    language = 0;
    EXPECT_EQ(config.load(), 1);
    EXPECT_EQ(language, 1);
    frame();
    EXPECT_EQ(game.screen, SCREEN_TITLE);
    EXPECT_EQ(menuList.cursor, 0);
    EXPECT_EQ(textAt(80, 128), "PARTIDA NUEVA");
}

// The misc images drawn this frame at one image index, as screen positions.
std::vector<std::pair<float, float>> drawnImages(int image)
{
    std::vector<std::pair<float, float>> at;
    for (int i = 0; i < spriteRecorder.spriteCount; i++) {
        const t_sprite& s = spriteRecorder.sprites[i];
        if (s.bank == &bankMisc && s.imgChosen == bankMisc.images.list + image)
            at.push_back({s.x / 2, s.y / 2});
    }
    return at;
}

// Every page of the options menu and the title, in every language: each mark over a capital
// stands where the lines leave it room, clear of the letters above it.
TEST_F(OptionsMenuTest, MarksOverCapitalsHaveRoomOnEveryPageInEveryLanguage)
{
    const int pages[] = {OPTIONS_ROOT, OPTIONS_VIDEO, OPTIONS_SOUND, OPTIONS_LANGUAGES, OPTIONS_PLAY_MODES,
                         OPTIONS_CONTROLS, OPTIONS_EXTRAS, OPTIONS_SPEEDRUN_RULES, OPTIONS_ACHIEVEMENTS,
                         OPTIONS_REDEFINE_KEYBOARD, OPTIONS_REDEFINE_CONTROLLER, OPTIONS_CHARACTER_SOURCE,
                         OPTIONS_TILESET_SOURCE};
    int marksSeen = 0;
    for (int lang = 0; lang < LANGUAGES; lang++) {
        language = lang;
        for (int page : pages) {
            SCOPED_TRACE("language " + std::to_string(lang) + " page " + std::to_string(page));
            openOptions(page);
            frame();
            EXPECT_THAT(crowdedMarks(), ::testing::IsEmpty());
            for (int mark = 379; mark <= 383; mark++)
                marksSeen += int(drawnImages(mark).size());
            optionsMenu.reset();
        }
        SCOPED_TRACE("title, language " + std::to_string(lang));
        titleMenu.buildMenu();
        frame();
        EXPECT_THAT(crowdedMarks(), ::testing::IsEmpty());
    }
    EXPECT_GT(marksSeen, 10) << "the pages have marked capitals to look at";
}

// French VIDEO and CONTROLS: "PLEIN ÉCRAN" has the whole capital with its mark a pixel above the
// cell; the controls hint's second line has "CONTRÔLES" right under the first line, where the
// capital is the compact one and its mark half a pixel lower.
TEST_F(OptionsMenuTest, FrenchVideoAndControlsPagesDrawTheirCapitalsWithTheirMarks)
{
    constexpr int E_ACUTE = 355, O_CIRCUMFLEX_COMPACT = 373, ACUTE = 379, CIRCUMFLEX = 381;
    language = 2;
    openOptions(OPTIONS_VIDEO);
    frame();
    const auto capitals = drawnImages(E_ACUTE);
    ASSERT_EQ(capitals.size(), 1u) << "PLEIN \xC9" "CRAN";
    const auto acutes = drawnImages(ACUTE);
    ASSERT_EQ(acutes.size(), 1u);
    EXPECT_EQ(acutes[0], std::make_pair(capitals[0].first, capitals[0].second - 1));

    optionsMenu.reset();
    openOptions(OPTIONS_CONTROLS);
    frame();
    const auto compact = drawnImages(O_CIRCUMFLEX_COMPACT);
    ASSERT_EQ(compact.size(), 1u) << "LES CONTR\xD4LES, under the hint's first line";
    const auto circumflexes = drawnImages(CIRCUMFLEX);
    ASSERT_EQ(circumflexes.size(), 1u);
    EXPECT_EQ(circumflexes[0], std::make_pair(compact[0].first, compact[0].second - 0.5f));
    language = 0;
}

TEST_F(OptionsMenuTest, LanguagesPageShowsCreditsAndComesBackToTheRoot)
{
    openOptions(OPTIONS_ROOT);
    chooseId(4);
    // LANGUAGES has id 4, as ITALIANO has on the page it leads to: the new page does not take it.
    EXPECT_EQ(language, 0);
    frame();
    ASSERT_EQ(optionsMenu.page, OPTIONS_LANGUAGES);
    EXPECT_EQ(menuList.count, 6);
    EXPECT_EQ(menuList.cursor, 0);  // on the current language
    EXPECT_EQ(textAt(8, 160), "");
    down();
    down();  // FRANÇAIS: its translator's credit
    EXPECT_EQ(textAt(8, 160), "FRENCH TRANSLATION:");
    escape();
    frame();
    EXPECT_EQ(optionsMenu.page, OPTIONS_ROOT);
    EXPECT_EQ(menuList.cursorId, 4);  // LANGUAGES
}

TEST_F(OptionsMenuTest, TitleOptionsOpensTheRootAndLeavingSavesAndReturns)
{
    frame();
    chooseId(TITLE_OPTIONS);
    EXPECT_EQ(optionsMenu.active, 1);
    EXPECT_EQ(optionsMenu.page, OPTIONS_ROOT);
    frame();
    EXPECT_EQ(textAt(80, 64), "EXTRA OPTIONS");
    EXPECT_EQ(textAt(80, 144), "BACK");

    musicVolume = 3;
    gaming.cloudDelete(settingsFileName);
    escape();
    EXPECT_EQ(optionsMenu.active, 0);
    musicVolume = 10;
    EXPECT_EQ(config.load(), 1);
    EXPECT_EQ(musicVolume, 3);

    frame();
    EXPECT_EQ(textAt(80, 160), "OPTIONS");
    EXPECT_EQ(menuList.ids[menuList.cursor], TITLE_OPTIONS);
}

TEST_F(OptionsMenuTest, VideoPageCyclesZoomAndFilterAndTogglesFullScreen)
{
    openOptions(OPTIONS_ROOT);
    chooseId(1);
    frame();
    ASSERT_EQ(optionsMenu.page, OPTIONS_VIDEO);
    EXPECT_EQ(entry(0), "SET TO FULL SCREEN");
    EXPECT_EQ(entry(1), "GENERAL SIZE: 4X4");
    EXPECT_EQ(entry(2), "FILTER: SCANLINES");

    down();
    const int cycle[] = {5, 6, 1, 2};
    for (int expected : cycle) {
        choose();
        frame();
        EXPECT_EQ(zoom, expected);
        EXPECT_EQ(menuList.cursor, 1);
    }
    EXPECT_EQ(entry(1), "GENERAL SIZE: 2X2");
    zoom = 1;
    left();
    EXPECT_EQ(zoom, 6);
    right();
    EXPECT_EQ(zoom, 1);

    down();
    filter = 0;
    left();  // from NONE
    EXPECT_EQ(filter, 2);
    right();
    EXPECT_EQ(filter, 0);
    frame();
    EXPECT_EQ(entry(2), "FILTER: NONE");
    EXPECT_EQ(menuList.cursor, 2);

    up();
    up();
    choose();
    EXPECT_EQ(fullScreen, 1);
    EXPECT_EQ(recreateWindow, 1);
    EXPECT_EQ(soundManager.track, 0);
    frame();
    EXPECT_EQ(entry(0), "SET TO WINDOWED");

    escape();
    frame();
    EXPECT_EQ(optionsMenu.page, OPTIONS_ROOT);
    EXPECT_EQ(menuList.cursorId, 1);  // VIDEO
}

TEST_F(OptionsMenuTest, SoundPageStepsVolumesOnePressAtATime)
{
    openOptions(OPTIONS_ROOT);
    chooseId(2);
    frame();
    ASSERT_EQ(optionsMenu.page, OPTIONS_SOUND);
    // Two ten-segment bars, both full.
    EXPECT_EQ(drawnAt(&bankMisc, 27, 168, 80), 1);
    EXPECT_EQ(drawnAt(&bankMisc, 59, 168 + 8 + 4 * 9, 96), 1);

    left();
    EXPECT_EQ(musicVolume, 9);
    // Held on without a new press: the volume does not repeat.
    for (int i = 0; i < 20; i++)
        frame({held(KEY_LEFT), held(KEY_VK_BASE + VK_LEFT_KEY)});
    EXPECT_EQ(musicVolume, 9);
    for (int i = 0; i < 12; i++)
        frame({pad(0)});  // the pad's left (ACTION_LEFT)
    EXPECT_EQ(musicVolume, 0);
    EXPECT_EQ(drawnAt(&bankMisc, 63, 168 + 8, 80), 1);  // empty first segment

    down();
    right();
    EXPECT_EQ(sfxVolume, 10);
    EXPECT_FALSE(soundManager.playedThisFrame[soundManager.sfxIds[SFX_MENU_ACCEPT]]);
    left();
    EXPECT_EQ(sfxVolume, 9);
    EXPECT_TRUE(soundManager.playedThisFrame[soundManager.sfxIds[SFX_MENU_ACCEPT]]);
    EXPECT_FLOAT_EQ(sfxGain, volumeCurve(9));
    EXPECT_FLOAT_EQ(musicGain, 0);

    escape();
    frame();
    EXPECT_EQ(optionsMenu.page, OPTIONS_ROOT);
    EXPECT_EQ(menuList.cursorId, 2);  // SOUND
}

TEST_F(OptionsMenuTest, RedefineKeyboardCapturesOneKeyAFrameWithTheArrowRules)
{
    openOptions(OPTIONS_ROOT);
    chooseId(3);
    frame();
    ASSERT_EQ(optionsMenu.page, OPTIONS_CONTROLS);
    chooseId(1);
    ASSERT_EQ(optionsMenu.page, OPTIONS_REDEFINE_KEYBOARD);
    EXPECT_EQ(optionsMenu.redefineStep, 0);

    up();  // GO RIGHT never takes the up arrow
    EXPECT_EQ(optionsMenu.redefineStep, 0);
    frame({vk('D')});
    frame({vk('A')});
    frame({vk('W')});
    frame({vk('S'), vk('Z')});  // two keys in one frame: the lower code
    EXPECT_EQ(optionsMenu.redefineStep, 4);
    EXPECT_EQ(textAt(176, 24), "OK");
    up();  // JUMP may take the up arrow
    EXPECT_EQ(optionsMenu.redefineStep, 5);
    frame({key(KEY_RETURN), vk(VK_ENTER)});  // Enter can never be captured
    EXPECT_EQ(optionsMenu.redefineStep, 5);
    for (char c : std::string("JKIOP"))
        frame({vk(c)});
    EXPECT_EQ(optionsMenu.page, OPTIONS_ROOT);
    EXPECT_EQ(optionsMenu.redefineStep, 0);
    const int expected[10] = {'D', 'A', 'W', 'S', VK_UP_KEY, 'J', 'K', 'I', 'O', 'P'};
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(keys[i], expected[i]) << i;
    frame();
    EXPECT_EQ(menuList.cursor, 0);
    config.setDefaultControls();
}

TEST_F(OptionsMenuTest, EscapeOnARedefinePageKeepsEveryBinding)
{
    config.setDefaultControls();
    int before[BINDING_SLOTS], padBefore[BINDING_SLOTS];
    std::memcpy(before, keys, sizeof before);
    std::memcpy(padBefore, padButtons, sizeof padBefore);
    openOptions(OPTIONS_REDEFINE_KEYBOARD);
    frame({vk('Q')});
    frame({vk('E')});
    EXPECT_EQ(optionsMenu.redefineStep, 2);
    escape();
    EXPECT_EQ(optionsMenu.page, OPTIONS_ROOT);
    EXPECT_EQ(std::memcmp(keys, before, sizeof before), 0);

    openOptions(OPTIONS_REDEFINE_CONTROLLER);
    frame({pad(7)});
    escape();
    EXPECT_EQ(std::memcmp(padButtons, padBefore, sizeof padBefore), 0);
}

TEST_F(OptionsMenuTest, RedefineControllerTakesThirteenButtons)
{
    openOptions(OPTIONS_REDEFINE_CONTROLLER);
    for (int i = 0; i < CONTROLLER_BINDINGS - 1; i++)
        frame({pad(30 - i), pad(31)});  // two buttons in one frame: the lower slot
    EXPECT_EQ(textAt(176, 10 + 14 * 10), "OK");  // drawn before this frame's capture
    frame({pad(30 - 12)});
    EXPECT_EQ(optionsMenu.page, OPTIONS_ROOT);
    for (int i = 0; i < CONTROLLER_BINDINGS; i++)
        EXPECT_EQ(padButtons[i], 30 - i);
    config.setDefaultControls();
}

TEST_F(OptionsMenuTest, ControlsPageResetsBindingsAndTogglesLoadFromPad)
{
    openOptions(OPTIONS_CONTROLS);
    EXPECT_EQ(entry(2), "LOAD FROM PAD:YES");
    keys[5] = 90;
    padButtons[12] = 3;
    frame({typed('R')});
    EXPECT_EQ(keys[5], 32);
    EXPECT_EQ(padButtons[12], 16);
    EXPECT_TRUE(soundManager.playedThisFrame[soundManager.sfxIds[SFX_MENU_ACCEPT]]);

    chooseId(3);
    EXPECT_EQ(config.loadFromPad, 0);
    frame();
    EXPECT_EQ(entry(2), "LOAD FROM PAD: NO");
    EXPECT_EQ(menuList.cursorId, 3);
    EXPECT_EQ(textAt(16, 152), "ENABLES/DISABLES THE LOADING");
    escape();
    frame();
    EXPECT_EQ(optionsMenu.page, OPTIONS_ROOT);
    EXPECT_EQ(menuList.cursorId, 3);  // CONTROLS
    config.loadFromPad = 1;
}

TEST_F(OptionsMenuTest, PlayModesStartGamesAndStopTheRunClock)
{
    frame();
    chooseId(TITLE_NEW_GAME);
    ASSERT_EQ(optionsMenu.page, OPTIONS_PLAY_MODES);
    game.runTime = 500;
    game.playTime = 700;
    frame();
    EXPECT_EQ(game.runTime, 0);   // built for a new run, and stopped on this page
    EXPECT_EQ(game.playTime, 700);  // the menu stops play time
    EXPECT_EQ(entry(3), "TWITCH MODE");

    twitchFriends.twitchMode = 1;
    chooseId(4);
    EXPECT_EQ(linkCalls.normalGames, 1);
    EXPECT_EQ(linkCalls.customMapFlag, 0);
    EXPECT_EQ(twitchFriends.twitchMode, 1);
    EXPECT_STREQ(trollMessages[0], "YOU JERK!");
    EXPECT_EQ(titleMenu.gameInProgress, 1);
    EXPECT_EQ(optionsMenu.active, 0);

    openOptions(OPTIONS_PLAY_MODES);
    EXPECT_EQ(twitchFriends.twitchMode, 0);  // every frame on this page
    EXPECT_STREQ(trollMessages[0], "HA,HA!");
    chooseId(1);
    EXPECT_EQ(linkCalls.normalGames, 2);
    EXPECT_EQ(optionsMenu.active, 0);

    openOptions(OPTIONS_PLAY_MODES);
    escape();
    EXPECT_EQ(optionsMenu.active, 0);
}

TEST_F(OptionsMenuTest, MapListsComeBackToTheirPlayMode)
{
    openOptions(OPTIONS_PLAY_MODES);
    chooseId(2);
    EXPECT_EQ(optionsMenu.page, OPTIONS_MAP_LIST);
    frame();
    EXPECT_EQ(textAt(72, 8), "AVAILABLE MAPS");
    escape();
    frame();
    EXPECT_EQ(optionsMenu.page, OPTIONS_PLAY_MODES);
    EXPECT_EQ(menuList.cursorId, 2);

    mapList.workshopReady = 0;
    chooseId(3);
    EXPECT_EQ(optionsMenu.page, OPTIONS_WAIT_MAPS);
    frame();
    frame();
    EXPECT_EQ(textAt(16, 64), "DOWNLOADING FROM WORKSHOP...");
    escape();  // no way back while waiting
    EXPECT_EQ(optionsMenu.page, OPTIONS_WAIT_MAPS);
    mapList.workshopReady = 1;
    frame();
    EXPECT_EQ(optionsMenu.page, OPTIONS_MAP_LIST);
    EXPECT_EQ(optionsMenu.returnMode, 2);
    frame();
    escape();
    frame();
    EXPECT_EQ(optionsMenu.page, OPTIONS_PLAY_MODES);
    EXPECT_EQ(menuList.cursorId, 3);
    mapList.workshopReady = 0;
}

} // namespace
