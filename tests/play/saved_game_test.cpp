// The saved game through the local Steam client's cloud: the round trip, older versions, and
// damaged files, which fail to load and leave the running game as it was.

#include "tests/play/play_test_support.h"
#include "tests/support/cloud_bytes.h"
#include "tests/support/recorded_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

class SavedGameTest : public PlayTest {
protected:
    void SetUp() override
    {
        PlayTest::SetUp();
        ASSERT_EQ(worldMap.save("savetest.map", 1), 1);
        customMap = 1;
        setEditorFileNames("maps/savetest.map");
    }
    void TearDown() override
    {
        gaming.cloudDelete("maps/savetest.map");
        PlayTest::TearDown();
    }
};

TEST_F(SavedGameTest, RoundTripBringsTheRunBack)
{
    player.hp = 5;
    player.xp = 7;
    player.items[ITEM_BATTERY_FIRST - 1] = 1;  // room for 80 cubes
    player.cubes = 77;
    player.x = 40.7f;
    player.y = 47.9f;
    player.items[ITEM_MAP - 1] = 1;
    player.visited[3][2] = 1;
    player.extraWeapon = 2;
    player.extraAmmo = 9;
    forceFieldHits = 3;
    killedMobs.add(10, 20, 1, 1);
    game.playTime = 123456;
    ASSERT_EQ(game.saveGame(), 1);
    EXPECT_EQ(cloudBytes("lumabrook.sav").size(), 365u);  // with the map name

    player.hp = 1;
    player.cubes = 0;
    player.x = 100;
    player.items[ITEM_MAP - 1] = 0;
    player.extraWeapon = 0;
    forceFieldHits = 0;
    killedMobs.clear();
    game.playTime = 0;
    player.msgText = "OLD";
    ASSERT_EQ(game.loadGame(0), 1);
    EXPECT_EQ(player.hp, 5);
    EXPECT_EQ(player.xp, 7);
    EXPECT_EQ(player.cubes, 77);
    EXPECT_FLOAT_EQ(player.x, 40);
    EXPECT_FLOAT_EQ(player.y, 47);
    EXPECT_TRUE(player.hasItem(ITEM_MAP - 1));
    EXPECT_EQ(player.visited[3][2], 1);
    EXPECT_EQ(player.extraWeapon, 2);
    EXPECT_EQ(player.extraAmmo, 9);
    EXPECT_EQ(forceFieldHits, 3);
    EXPECT_EQ(killedMobs.countAt(1, 1, 10, 20), 1);
    EXPECT_EQ(game.playTime, 123456);
    EXPECT_EQ(customMap, 1);
    EXPECT_EQ(player.msgText, nullptr);
    EXPECT_EQ(game.loadGame(1), 1);
}

// Everything a load may change, taken whole so that any partial application shows.
struct RunState {
    t_player hero;
    t_room room;
    int mobCount;
    std::vector<uint8_t> mobBytes;
    t_killedMobs ring;
    t_map map;
    int customMap;
    std::string contentFileName;
    int twitchMode;
    int forceFieldHits, extraHintShown;
    int playTime;
    std::string trollMessage;

    // Copied byte for byte, padding included, so that the comparison sees only real changes.
    static void take(RunState& s)
    {
        std::memcpy(static_cast<void*>(&s.hero), &player, sizeof player);
        std::memcpy(static_cast<void*>(&s.room), &currentRoom, sizeof currentRoom);
        s.mobCount = mobs.count;
        const auto* first = reinterpret_cast<const uint8_t*>(mobs.list);
        s.mobBytes.assign(first, first + sizeof(t_mob) * size_t(mobs.count));
        std::memcpy(static_cast<void*>(&s.ring), &killedMobs, sizeof killedMobs);
        std::memcpy(static_cast<void*>(&s.map), &worldMap, sizeof worldMap);
        s.customMap = ::customMap;
        s.contentFileName = ::contentFileName;
        s.twitchMode = twitchFriends.twitchMode;
        s.forceFieldHits = ::forceFieldHits;
        s.extraHintShown = ::extraHintShown;
        s.playTime = game.playTime;
        s.trollMessage = trollMessages[0];
    }
    void expectUnchangedNow() const
    {
        static RunState now;
        take(now);
        EXPECT_EQ(std::memcmp(&now.hero, &hero, sizeof hero), 0) << "hero";
        EXPECT_EQ(std::memcmp(&now.room, &room, sizeof room), 0) << "room";
        EXPECT_EQ(now.mobCount, mobCount);
        EXPECT_EQ(now.mobBytes, mobBytes) << "mob list";
        EXPECT_EQ(std::memcmp(&now.ring, &ring, sizeof ring), 0) << "killed-mob ring";
        EXPECT_EQ(std::memcmp(&now.map, &map, sizeof map), 0) << "world map";
        EXPECT_EQ(now.customMap, customMap);
        EXPECT_EQ(now.contentFileName, contentFileName);
        EXPECT_EQ(now.twitchMode, twitchMode);
        EXPECT_EQ(now.forceFieldHits, forceFieldHits);
        EXPECT_EQ(now.extraHintShown, extraHintShown);
        EXPECT_EQ(now.playTime, playTime);
        EXPECT_EQ(now.trollMessage, trollMessage);
    }
};

struct Damage {
    std::string what;
    std::vector<uint8_t> bytes;
};

void putInt(std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); }

// A version-6 save with a custom map name: tag 0, version 4, hp 8, xp 9, cubes 10, room x 14,
// room y 15, x 16, y 20, run flags 24, items 28, visited 60, ring position 188, ring 192..319
// (room x at 256, room y at 288), custom map flag 320, name 321, extra weapon 353, ammo 354,
// force-field hits 355, hint 356, play time 357, end tag 361.
std::vector<Damage> damagesOf(const std::vector<uint8_t>& good)
{
    std::vector<Damage> out;
    // Every field cut short: the file ends after each of its bytes in turn.
    for (size_t cut = 1; cut < good.size(); cut++)
        out.push_back({"cut at " + std::to_string(cut), std::vector<uint8_t>(good.begin(), good.begin() + long(cut))});
    auto with = [&](const char* what, auto change) {
        std::vector<uint8_t> b = good;
        change(b);
        out.push_back({what, b});
    };
    with("wrong closing tag", [](auto& b) { b[364] = 'A'; });
    with("closing tag in capitals", [](auto& b) { std::memcpy(&b[361], "LUMA", 4); });
    with("wrong opening tag", [](auto& b) { b[0] = 'X'; });
    with("unknown version", [](auto& b) { putInt(b, 4, 7); });
    with("negative version", [](auto& b) { putInt(b, 4, -1); });
    with("room x out of range", [](auto& b) { b[14] = 16; });
    with("room y out of range", [](auto& b) { b[15] = 8; });
    with("negative room", [](auto& b) { b[14] = 0xFF; });
    with("hp 0", [](auto& b) { b[8] = 0; });
    with("hp -1", [](auto& b) { b[8] = 0xFF; });
    with("hp over the maximum", [](auto& b) { b[8] = 9; });
    with("xp past the bar", [](auto& b) { b[9] = 24; });
    with("negative cubes", [](auto& b) { putInt(b, 10, -1); });
    with("cubes over the capacity", [](auto& b) { putInt(b, 10, 41); });
    with("x far left", [](auto& b) { putInt(b, 16, -99999); });
    with("x far right", [](auto& b) { putInt(b, 16, 99999); });
    with("x past the room", [](auto& b) { putInt(b, 16, 256); });
    with("y far up", [](auto& b) { putInt(b, 20, -99999); });
    with("y past the room", [](auto& b) { putInt(b, 20, 192); });
    with("ring position outside the ring", [](auto& b) { putInt(b, 188, 8); });
    with("ring room outside the map", [](auto& b) { putInt(b, 256 + 4, 16); });
    with("custom map flag neither 0 nor 1", [](auto& b) { b[320] = 2; });
    with("missing custom map", [](auto& b) { b[326] = 'z'; });  // "maps/zavetest.map"
    with("custom map without a name", [](auto& b) { std::memset(&b[321], 0, 32); });
    with("unknown extra weapon", [](auto& b) { b[353] = 7; });
    with("negative play time", [](auto& b) { putInt(b, 357, -5); });
    return out;
}

TEST_F(SavedGameTest, AFailedLoadChangesNothingOfTheRunningGame)
{
    // The saved run: room (1, 1) of the custom map, in Twitch mode, with a kill in the ring.
    player.hp = 5;
    player.x = 40;
    player.y = 48;
    killedMobs.add(10, 20, 1, 1);
    twitchFriends.twitchMode = 1;
    forceFieldHits = 3;
    extraHintShown = 1;
    game.playTime = 4242;
    ASSERT_EQ(game.saveGame(), 1);
    const std::vector<uint8_t> good = cloudBytes("lumabrook.sav");
    ASSERT_EQ(good.size(), 365u);

    // The running game differs from it in every piece a load touches: room (2, 1) of another
    // world, a mob on the list, other counters, the story map, no Twitch mode.
    twitchFriends.twitchMode = 0;
    config.applyTwitchModeMessages(0);
    paintTestRoom(2, 1);
    worldMap.block(2 * 16 + 5, 1 * 6 + 3) = BLOCK_FLOOR;
    currentRoom.roomX = 2;
    currentRoom.roomY = 1;
    currentRoom.enter();
    mobs.spawn(6, 80, 64, 0);
    ASSERT_GT(mobs.count, 0);
    killedMobs.clear();
    killedMobs.add(1, 2, 3, 4);
    player.hp = 3;
    player.x = 90;
    player.y = 100;
    player.cubes = 12;
    player.stateFlags = 0x40;
    customMap = 0;
    setEditorFileNames("maps/other.map");
    forceFieldHits = 1;
    extraHintShown = 0;
    game.playTime = 99;

    for (const Damage& d : damagesOf(good)) {
        SCOPED_TRACE(d.what);
        ASSERT_TRUE(gaming.cloudWrite("lumabrook.sav", const_cast<uint8_t*>(d.bytes.data()), int(d.bytes.size()), 0));
        static RunState before;
        RunState::take(before);
        EXPECT_EQ(game.loadGame(0), 0);
        before.expectUnchangedNow();
    }

    // The map it names, damaged: the save is whole but its world is not.
    const std::vector<uint8_t> map = cloudBytes("maps/savetest.map");
    ASSERT_GT(map.size(), 100u);
    ASSERT_TRUE(gaming.cloudWrite("lumabrook.sav", const_cast<uint8_t*>(good.data()), int(good.size()), 0));
    for (size_t cut : {size_t(8), size_t(300), map.size() / 2, map.size() - 1}) {
        SCOPED_TRACE("map cut at " + std::to_string(cut));
        ASSERT_TRUE(gaming.cloudWrite("maps/savetest.map", const_cast<uint8_t*>(map.data()), int(cut), 0));
        static RunState before;
        RunState::take(before);
        EXPECT_EQ(game.loadGame(0), 0);
        before.expectUnchangedNow();
    }

    // The same file undamaged loads.
    ASSERT_TRUE(gaming.cloudWrite("maps/savetest.map", const_cast<uint8_t*>(map.data()), int(map.size()), 0));
    ASSERT_EQ(game.loadGame(0), 1);
    EXPECT_EQ(currentRoom.roomX, 1);
    EXPECT_EQ(game.playTime, 4242);
    EXPECT_EQ(twitchFriends.twitchMode, 1);
    twitchFriends.twitchMode = 0;
    config.applyTwitchModeMessages(0);
}

// The bounds themselves are values a run reaches: they load.
TEST_F(SavedGameTest, FieldsAtTheirBoundsLoad)
{
    ASSERT_EQ(game.saveGame(), 1);
    const std::vector<uint8_t> good = cloudBytes("lumabrook.sav");
    ASSERT_EQ(good.size(), 365u);
    struct Edge {
        const char* what;
        size_t at;
        int32_t value;
        int bytes;
    };
    const Edge edges[] = {
        {"full health", 8, 8, 1},       {"xp just under the bar", 9, 23, 1}, {"cubes at the capacity", 10, 40, 4},
        {"last room", 14, 15, 1},       {"lowest room row", 15, 7, 1},        {"left edge", 16, 0, 4},
        {"right edge", 16, 255, 4},     {"bottom edge", 20, 191, 4},          {"last ring slot", 188, 7, 4},
        {"last extra weapon", 353, 6, 1},
    };
    for (const Edge& e : edges) {
        SCOPED_TRACE(e.what);
        std::vector<uint8_t> b = good;
        std::memcpy(&b[e.at], &e.value, size_t(e.bytes));
        ASSERT_TRUE(gaming.cloudWrite("lumabrook.sav", b.data(), int(b.size()), 0));
        EXPECT_EQ(game.loadGame(0), 1);
    }
}

TEST_F(SavedGameTest, OlderVersionKeepsRunFlagsAndGetsTheLongPlayTime)
{
    player.stateFlags = 0;
    ASSERT_EQ(game.saveGame(), 1);
    std::vector<uint8_t> v6 = cloudBytes("lumabrook.sav");
    // Version 4: no run flags (bytes 24..27) and no play time (the 4 bytes before the end tag).
    std::vector<uint8_t> v4(v6.begin(), v6.begin() + 24);
    v4.insert(v4.end(), v6.begin() + 28, v6.end() - 8);
    v4.insert(v4.end(), v6.end() - 4, v6.end());
    v4[4] = 4;
    ASSERT_TRUE(gaming.cloudWrite("lumabrook.sav", v4.data(), int(v4.size()), 0));
    player.stateFlags = 0x40;
    ASSERT_EQ(game.loadGame(0), 1);
    EXPECT_EQ(player.stateFlags, 0x40);
    EXPECT_EQ(game.playTime, 1000000000);
}

TEST_F(SavedGameTest, LoadClearsWhatWouldHaveBlockedSaving)
{
    ASSERT_EQ(game.saveGame(), 1);
    // The saved room now holds an enemy, which respawns on entry.
    worldMap.block(1 * 16 + 5, 1 * 6 + 3) = uint8_t(BLOCK_MOB_FIRST + 6);  // a crawler
    ASSERT_EQ(worldMap.save("savetest.map", 1), 1);
    ASSERT_EQ(game.loadGame(0), 1);
    for (int i = 0; i < mobs.count; i++)
        EXPECT_TRUE(mobs.list[i].allowsSave()) << mobs.list[i].type;
}

TEST_F(SavedGameTest, TwitchModeTravelsWithTheSave)
{
    twitchFriends.twitchMode = 1;
    ASSERT_EQ(game.saveGame(), 1);
    EXPECT_TRUE(player.stateFlags & RUN_TWITCH_MODE);
    twitchFriends.twitchMode = 0;
    player.stateFlags = 0;
    std::strcpy(trollMessages[0], defaultTrollMessages[0]);
    ASSERT_EQ(game.loadGame(0), 1);
    EXPECT_EQ(twitchFriends.twitchMode, 1);
    EXPECT_STRNE(trollMessages[0], defaultTrollMessages[0]);  // swapped to the Twitch set
    twitchFriends.twitchMode = 0;
    config.applyTwitchModeMessages(0);
}

TEST_F(SavedGameTest, TitleOffersTheSavedGameAndLoadsIt)
{
    titleMenu.buildMenu();
    for (int i = 0; i < menuList.count; i++)
        EXPECT_NE(menuList.ids[i], TITLE_LOAD);
    player.cubes = 33;
    ASSERT_EQ(game.saveGame(), 1);
    titleMenu.gameInProgress = 0;
    titleMenu.buildMenu();
    ASSERT_EQ(menuList.ids[0], TITLE_LOAD);
    player.cubes = 0;
    menuList.cursor = 0;
    t_actions accept{};
    accept.acceptPressed = 1;
    actions = accept;
    titleMenu.update();
    actions = t_actions{};
    for (int i = 0; i < 20 && game.screen == SCREEN_TITLE; i++) {
        total += dt;
        titleMenu.update();
    }
    EXPECT_EQ(game.screen, SCREEN_PLAY);
    EXPECT_EQ(player.cubes, 33);
    EXPECT_EQ(titleMenu.gameInProgress, 1);
    EXPECT_EQ(game.runTime, RUN_NOT_TIMED);
}

// LOAD SAVED GAME from the title and from game over, on a file that cannot be loaded: the run
// that was going stays (the title still offers CONTINUE into it, game over its new body) and the
// screen says why, as a map that would not start does.
TEST_F(SavedGameTest, MenuLoadOfADamagedSaveKeepsTheRunAndSaysSo)
{
    struct Case {
        const char* what;
        int fromTitle;
    };
    for (const Case c : {Case{"title", 1}, Case{"game over", 0}}) {
        SCOPED_TRACE(c.what);
        player.hp = 5;
        ASSERT_EQ(game.saveGame(), 1);
        std::vector<uint8_t> bad = cloudBytes("lumabrook.sav");
        bad[8] = 0xFF;  // hp -1
        ASSERT_TRUE(gaming.cloudWrite("lumabrook.sav", bad.data(), int(bad.size()), 0));

        worldMap.block(1 * 16 + 6, 1 * 6 + 3) = BLOCK_FLOOR;
        const std::vector<uint8_t> world(worldMap.blocks, worldMap.blocks + WORLD_BLOCKS);
        player.cubes = 33;
        player.x = 70;
        mapLoadFailedTimer = 0;
        titleMenu.gameInProgress = 1;
        if (c.fromTitle) {
            titleMenu.buildMenu();
            ASSERT_EQ(menuList.ids[1], TITLE_LOAD);
            menuList.cursor = 1;
            t_actions accept{};
            accept.acceptPressed = 1;
            actions = accept;
            titleMenu.update();
            actions = t_actions{};
            for (int i = 0; i < 20 && mapLoadFailedTimer == 0; i++) {
                total += dt;
                titleMenu.update();
            }
            EXPECT_EQ(game.screen, SCREEN_TITLE);
            EXPECT_EQ(menuList.ids[0], TITLE_CONTINUE);
            spriteRecorder.clear();
            titleMenu.update();
        } else {
            gameOver.open();
            choose(3);  // LOAD SAVED GAME
            EXPECT_EQ(game.screen, SCREEN_GAME_OVER);
            spriteRecorder.clear();
            frame();
        }
        EXPECT_GT(mapLoadFailedTimer, 0);
        EXPECT_EQ(textAt(16, 80), "GAME COULD NOT BE LOADED");
        EXPECT_EQ(titleMenu.gameInProgress, 1);
        EXPECT_EQ(player.cubes, 33);
        EXPECT_FLOAT_EQ(player.x, 70);
        EXPECT_EQ(std::vector<uint8_t>(worldMap.blocks, worldMap.blocks + WORLD_BLOCKS), world)
            << "the world was not wiped";
        mapLoadFailedTimer = 0;
    }
}

// The notice of a failed load has the keys while it shows, as the play screen's message box has:
// the arrows move nothing, and the Enter or Escape that closes it is not also taken by the menu
// under it (CONTINUE on the title, CONTINUE WITH NEW ONE on game over). Then the menu has them back.
TEST_F(SavedGameTest, LoadFailureNoticeTakesTheKeyThatClosesIt)
{
    struct Case {
        const char* what;
        int fromTitle;
        int t_actions::*closingKey;
    };
    const Case cases[] = {
        {"title, Enter", 1, &t_actions::acceptPressed},
        {"title, Escape", 1, &t_actions::backPressed},
        {"game over, Enter", 0, &t_actions::acceptPressed},
        {"game over, Escape", 0, &t_actions::backPressed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(game.saveGame(), 1);
        std::vector<uint8_t> bad = cloudBytes("lumabrook.sav");
        bad[8] = 0xFF;  // hp -1
        ASSERT_TRUE(gaming.cloudWrite("lumabrook.sav", bad.data(), int(bad.size()), 0));
        mapLoadFailedTimer = 0;
        titleMenu.gameInProgress = 1;
        auto screenFrame = [&](const t_actions& a) {
            actions = a;
            total += dt;
            if (c.fromTitle)
                titleMenu.update();
            else
                gameOver.update();
            actions = t_actions{};
        };
        if (c.fromTitle) {
            titleMenu.buildMenu();
            menuList.cursor = 1;  // LOAD SAVED GAME
        } else {
            gameOver.open();
            menuList.cursor = 1;  // LOAD SAVED GAME
        }
        screenFrame(pressed(&t_actions::acceptPressed));
        for (int i = 0; i < 20 && mapLoadFailedTimer == 0; i++)
            screenFrame({});
        ASSERT_GT(mapLoadFailedTimer, 0);
        const int screen = game.screen;
        ASSERT_EQ(menuList.cursor, 0);

        screenFrame(pressed(&t_actions::menuDown));
        EXPECT_EQ(menuList.cursor, 0) << "the arrows moved the menu under the notice";
        screenFrame(pressed(c.closingKey));
        EXPECT_EQ(mapLoadFailedTimer, 0) << "the notice stayed";
        for (int i = 0; i < 10; i++)
            screenFrame({});
        EXPECT_EQ(game.screen, screen);
        EXPECT_EQ(menuList.selectedId, 0) << "the menu took the key that closed the notice";
        EXPECT_EQ(mapLoadFailedTimer, 0) << "LOAD was tried again";

        screenFrame(pressed(&t_actions::menuDown));
        EXPECT_EQ(menuList.cursor, 1);
        gameOver.open();
        titleMenu.gameInProgress = 0;
    }
    game.screen = SCREEN_PLAY;
}

// A story map that does not load ends the game with a message rather than a run in solid rock.
TEST_F(SavedGameTest, ADamagedStoryMapIsRefusedWithAMessage)
{
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    const std::string dir = ::testing::TempDir() + "story-map-damaged";
    ASSERT_EQ(system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "/data'").c_str()), 0);
    FILE* f = std::fopen((dir + "/data/map.dat").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite("MAP_\x07\x00\x00\x00", 1, 8, f);  // the header, then nothing
    std::fclose(f);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    const std::string text = fatalTextOf([] { game.startNormalGame(); });
    ASSERT_EQ(chdir(here), 0);
    EXPECT_NE(text.find("data/map.dat"), std::string::npos) << text;
    // The game folder's start-up log says it too.
    EXPECT_NE(fileText(dir + "/log_initGame.txt").find(text), std::string::npos) << text;
}

// A load that fails leaves a line in the start-up log, where a player looks for what went wrong:
// the load key, the title's LOAD SAVED GAME and a custom map that will not start.
TEST_F(SavedGameTest, FailedLoadsAreWrittenToTheStartUpLog)
{
    auto damageTheSave = [] {
        ASSERT_EQ(game.saveGame(), 1);
        std::vector<uint8_t> bad = cloudBytes("lumabrook.sav");
        bad[8] = 0xFF;  // hp -1
        ASSERT_TRUE(gaming.cloudWrite("lumabrook.sav", bad.data(), int(bad.size()), 0));
    };
    struct Case {
        const char* what;
        std::function<void()> failLoad;
        const char* line;
    };
    const Case cases[] = {
        {"load key on a damaged save", [&] { damageTheSave(); EXPECT_EQ(game.loadGame(0), 0); },
         "the saved game lumabrook.sav could not be loaded: it is damaged\r\n"},
        {"title load with no save", [] { gaming.cloudDelete("lumabrook.sav"); EXPECT_EQ(game.loadGameIntoFreshWorld(), 0); },
         "the saved game lumabrook.sav could not be loaded: there is none in the cloud\r\n"},
        {"a custom map that is not there", [] { EXPECT_EQ(game.startCustomMap("maps/not-there.map"), 0); },
         "the map maps/not-there.map could not be loaded: it is missing or damaged\r\n"},
    };
    auto count = [](const std::string& text, const std::string& line) {
        int n = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            n++;
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = count(fileText("log_initGame.txt"), c.line);
        c.failLoad();
        EXPECT_EQ(count(fileText("log_initGame.txt"), c.line), before + 1) << fileText("log_initGame.txt");
    }
    mapLoadFailedTimer = 0;
    game.screen = SCREEN_PLAY;
}
