// The saved game through the local Steam client's cloud: the round trip, older versions, and
// damaged files, which fail to load and leave the running game as it was.

#include "tests/play/play_test_support.h"

#include <vector>

namespace {

std::vector<uint8_t> cloudBytes(const char* name)
{
    tv_file f;
    std::vector<uint8_t> out;
    if (!gaming.cloudRead(name, &f))
        return out;
    out.resize(size_t(f.size()));
    f.read(out.data(), int(out.size()));
    f.close();
    return out;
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

TEST_F(SavedGameTest, DamagedFilesFailAndLeaveTheHeroAlone)
{
    player.hp = 5;
    ASSERT_EQ(game.saveGame(), 1);
    const std::vector<uint8_t> good = cloudBytes("lumabrook.sav");
    ASSERT_EQ(good.size(), 365u);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    for (size_t cut : {size_t(3), size_t(8), size_t(20), size_t(200), size_t(300), size_t(361)})
        cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + long(cut))});
    std::vector<uint8_t> bad = good;
    bad[0] = 'X';
    cases.push_back({"wrong opening tag", bad});
    bad = good;
    bad[4] = 99;
    cases.push_back({"unknown version", bad});
    bad = good;
    bad[14] = 40;  // room x
    cases.push_back({"room outside the map", bad});
    bad = good;
    bad[188] = 200;  // ring position
    cases.push_back({"ring position outside the ring", bad});
    bad = good;
    bad[326] = 'z';  // "maps/zavetest.map"  // map name: no such map
    cases.push_back({"missing custom map", bad});

    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        player.hp = 3;
        player.x = 90;
        ASSERT_TRUE(gaming.cloudWrite("lumabrook.sav", c.bytes.data(), int(c.bytes.size()), 0));
        EXPECT_EQ(game.loadGame(0), 0);
        EXPECT_EQ(player.hp, 3);
        EXPECT_FLOAT_EQ(player.x, 90);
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
