// The HUD band drawn through the recorder: weapon slot and charges, HP and XP bars, cubes, the
// boss bar, the achievement flash before the timer row, and the troll-link counters.

#include "game/actors/boss.h"
#include "tests/actors/actors_test_support.h"

#include <cstring>
#include <string>

namespace {

int peers = 0, friends = 0, bossTimeShown = 0;
float messageTimer = 0, messageX = 0;

class HudTest : public ActorTest {
protected:
    void SetUp() override
    {
        ActorTest::SetUp();
        placeHero(100, 100);
        peers = friends = bossTimeShown = 0;
        messageTimer = 0;
        messageX = 0;
        config.showTimer = 0;
        game.runTime = 0;
        actorLinks.trollView = [](t_hudTrollView* v) {
            v->activePeers = peers;
            v->friendCount = friends;
            v->messageTimer = &messageTimer;
            v->messageX = &messageX;
            v->message = "HI";
            return 1;
        };
        actorLinks.takeBossFightTimeShown = [] {
            const int shown = bossTimeShown;
            bossTimeShown = 0;
            return shown;
        };
    }
    std::vector<Drawn> drawHud()
    {
        nextFrame();
        hud.draw();
        return drawnSprites();
    }
    static int count(const std::vector<Drawn>& d, int image, float y = -1)
    {
        int n = 0;
        for (const Drawn& s : d)
            n += s.image == image && (y < 0 || s.y == y);
        return n;
    }
    static bool has(const std::vector<Drawn>& d, int image, float x, float y)
    {
        for (const Drawn& s : d)
            if (s == Drawn{image, x, y})
                return true;
        return false;
    }
    // The x of a text's first glyph on a row, or -999.
    static float textAt(const std::vector<Drawn>& d, char first, float y)
    {
        for (const Drawn& s : d)
            if (s.image == first - 32 && s.y == y)
                return s.x;
        return -999;
    }
};

TEST_F(HudTest, HealthBarWithItsLimitAndTheBand)
{
    player.hp = 5;
    player.maxHp = 12;
    auto d = drawHud();
    // The black band first, 516 x 48 in the drawing space.
    EXPECT_EQ(d[0].image, -1);
    EXPECT_FLOAT_EQ(spriteRecorder.sprites[0].baseWidth, 516);
    EXPECT_FLOAT_EQ(spriteRecorder.sprites[0].baseHeight, 48);
    EXPECT_EQ(count(d, 59, 0), 5);
    EXPECT_EQ(count(d, 63, 0), 7);
    EXPECT_EQ(count(d, 29, 0), 12);
    EXPECT_TRUE(has(d, 132, 0, 0));  // no extra weapon
    EXPECT_TRUE(has(d, 'H' - 32, 24, 0));
    // Cube counter "CUBES:  0/ 40".
    EXPECT_FLOAT_EQ(textAt(d, 'C', 0), 152);
    EXPECT_TRUE(has(d, '4' - 32, 152 + 8 * 11, 0));
}

TEST_F(HudTest, WeaponIconAndChargesMoveLeftAsTheyGrow)
{
    struct Case {
        int kind, ammo, icon;
        float x;
    } cases[] = {{1, 3, 202, 15}, {4, 42, 208, 7}, {6, 150, 226, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ammo);
        player.extraWeapon = c.kind;
        player.extraAmmo = c.ammo;
        auto d = drawHud();
        EXPECT_TRUE(has(d, c.icon, 0, 0));
        char text[8];
        std::snprintf(text, sizeof text, "%d", c.ammo);
        EXPECT_FLOAT_EQ(textAt(d, text[0], 8), c.x);
    }
}

TEST_F(HudTest, NoCubeCounterWithoutCubeDrops)
{
    worldMap.flags = MAP_NO_CUBE_DROPS;
    EXPECT_FLOAT_EQ(textAt(drawHud(), 'C', 0), -999);
}

TEST_F(HudTest, XpFlashBlinksTheBarWhileItRuns)
{
    player.xp = 5;
    hud.xpFlashTimer = 1.0f;
    total = 0;  // blink on: a full bar
    hud.draw();
    auto d = drawnSprites();
    EXPECT_EQ(count(d, 59, 8), 24);
    dt = 1.0f;
    drawHud();  // runs out
    dt = 0.04f;
    d = drawHud();
    EXPECT_EQ(count(d, 59, 8), 5);
}

TEST_F(HudTest, BossBarLivesForOneDraw)
{
    hud.bossBar = 9;
    auto d = drawHud();
    EXPECT_EQ(count(d, 59, 8), 9);
    EXPECT_EQ(count(d, 63, 8), 24 + 6);  // XP bar empty segments plus the boss bar's
    EXPECT_EQ(hud.bossBar, BOSS_BAR_NONE);
    d = drawHud();
    EXPECT_EQ(count(d, 63, 8), 24);
}

TEST_F(HudTest, TimerRowWaitsForTheAchievementFlash)
{
    config.showTimer = 1;
    game.runTime = 6123;
    hud.achievementFlashTimer = 3.0f;
    total = 0;
    hud.draw();
    auto d = drawnSprites();
    EXPECT_FLOAT_EQ(textAt(d, 'A', 16), 48);  // ";;ACHIEVEMENT" starts two cells in
    EXPECT_FLOAT_EQ(textAt(d, '0', 16), -999);
    dt = 5;
    drawHud();
    dt = 0.04f;
    d = drawHud();
    EXPECT_FLOAT_EQ(textAt(d, '0', 16), 168);  // "00:01:01:23"
    // Boss fight time at the left once the boss asks for it, for one draw.
    bossTimeShown = 1;
    d = drawHud();
    EXPECT_TRUE(has(d, '0' - 32, 0, 16));
    d = drawHud();
    EXPECT_FALSE(has(d, '0' - 32, 0, 16));
    // A run that is not timed.
    game.runTime = RUN_NOT_TIMED;
    d = drawHud();
    EXPECT_FLOAT_EQ(textAt(d, '-', 16), 168);
    EXPECT_TRUE(has(d, 'N' - 32, 168 + 16, 16));
    // Hidden while the editor works on a tab other than PLAY; one row up on PLAY.
    LinkLog::get().editorActive = 1;
    LinkLog::get().editorTab = 3;
    d = drawHud();
    EXPECT_FLOAT_EQ(textAt(d, '-', 16), -999);
    LinkLog::get().editorTab = 0;
    d = drawHud();
    EXPECT_FLOAT_EQ(textAt(d, '-', 8), 168);
}

// The left clock is the boss fight's time, not the play time.
TEST_F(HudTest, BossFightClockShowsTheFightTime)
{
    config.showTimer = 1;
    game.runTime = 6123;
    game.playTime = 1234;
    bossFightTime = 4567;
    bossTimeShown = 1;
    const auto d = drawHud();
    std::string left;
    for (float x = 0; x < 88; x += 8)
        for (const Drawn& s : d)
            if (s.x == x && s.y == 16) {
                left += char(s.image + 32);
                break;
            }
    EXPECT_EQ(left, "00:00:45:67");
    bossFightTime = 0;
    game.playTime = 0;
}

TEST_F(HudTest, TrollCountersAndTheSlidingMessage)
{
    peers = 11;
    friends = 10;
    auto d = drawHud();
    EXPECT_TRUE(has(d, '>' - 32, 116, 16));
    EXPECT_TRUE(has(d, '>' - 32, 144, 16));
    EXPECT_TRUE(has(d, 321, 134, 16));
    EXPECT_TRUE(has(d, 328, 110, 16));
    peers = 3;
    friends = 4;
    d = drawHud();
    EXPECT_TRUE(has(d, '3' - 32, 144, 16));
    EXPECT_TRUE(has(d, '4' - 32, 120, 16));

    peers = friends = 0;
    messageTimer = 4;
    messageX = -16;
    d = drawHud();
    EXPECT_TRUE(has(d, 'H' - 32, -16, 16));
    EXPECT_GT(messageX, -16.0f);
    EXPECT_LT(messageTimer, 4.0f);
    for (int i = 0; i < 100; i++)
        drawHud();
    EXPECT_EQ(messageX, 0);
    EXPECT_EQ(messageTimer, 0);
    d = drawHud();
    EXPECT_FLOAT_EQ(textAt(d, 'H', 16), -999);
}

} // namespace
