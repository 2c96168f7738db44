// The hero's record: hurt and death, weapons and pickups, experience, items with their effects and
// achievements, room messages, firing, drawing and the short speech messages.

#include "tests/actors/actors_test_support.h"

#include <cstring>

namespace {

const char* const ROOM[6] = {
    "################", "#..............#", "#..............#",
    "#..............#", "#..............#", "#______________#",
};
constexpr float GROUND_Y = 168;

class PlayerStateTest : public ActorTest {
protected:
    void SetUp() override
    {
        ActorTest::SetUp();
        paint(4, 2, ROOM);
        enter(4, 2);
        placeHero(100, GROUND_Y);
    }
};

TEST_F(PlayerStateTest, ResetStartsARunAtTheMapStart)
{
    worldMap.start[2] = 118;
    worldMap.start[3] = 64;
    player.cubes = 9;
    player.items[3] = 1;
    player.reset();
    EXPECT_FLOAT_EQ(player.x, 118);
    EXPECT_FLOAT_EQ(player.y, 64);
    EXPECT_EQ(player.hp, 8);
    EXPECT_EQ(player.maxHp, 8);
    EXPECT_EQ(player.cubeCapacity, 40);
    EXPECT_EQ(player.cubes, 0);
    EXPECT_EQ(player.items[3], 0);
    EXPECT_EQ(player.visited[4][2], 1);
    EXPECT_EQ(player.facing, 1);
}

TEST_F(PlayerStateTest, HurtKnocksBackThenIgnoresHitsWhileInvulnerable)
{
    player.hurt(2, nullptr);
    EXPECT_EQ(player.hp, 6);
    EXPECT_FLOAT_EQ(player.hurtTimer, 1.0f);
    EXPECT_FLOAT_EQ(player.vSpeed, -100);
    EXPECT_EQ(player.facing, -1);
    EXPECT_NE(player.stateFlags & 0x40, 0);
    EXPECT_TRUE(played(7));
    player.hurt(2, nullptr);
    EXPECT_EQ(player.hp, 6);

    // Without knock-back the hero keeps his place and facing.
    placeHero(100, GROUND_Y);
    noKnockback = 1;
    player.hurt(1, nullptr);
    EXPECT_FLOAT_EQ(player.hurtTimer, 0.99f);
    EXPECT_EQ(player.facing, 1);
    EXPECT_FLOAT_EQ(player.vSpeed, 0);

    // The editor on a tab other than PLAY holds the world still.
    placeHero(100, GROUND_Y);
    LinkLog::get().editorActive = 1;
    LinkLog::get().editorTab = 2;
    player.hurt(1, nullptr);
    EXPECT_EQ(player.hp, 8);
    LinkLog::get().editorTab = 0;
    player.hurt(1, nullptr);
    EXPECT_EQ(player.hp, 7);
}

TEST_F(PlayerStateTest, DeathKeepsTheKillerAndOpensGameOverAfterThreeSeconds)
{
    char killer[16] = "TURRET";
    std::memcpy(player.killedBy, "OLD NAME", 9);
    soundManager.track = 1;  // the room's music
    player.hurt(20, killer);
    EXPECT_EQ(player.hp, 0);
    EXPECT_FLOAT_EQ(player.deathTimer, 3.0f);
    EXPECT_STREQ(player.killedBy, "TURRET");
    EXPECT_NE(player.stateFlags & 0x2, 0);
    EXPECT_TRUE(played(0));
    EXPECT_EQ(soundManager.track, 0);
    EXPECT_EQ(soundManager.priority, 3);
    int puffs = 0;
    for (int i = 0; i < EFFECT_SLOTS; i++)
        puffs += effects.type[i] == EFFECT_BLAST;
    EXPECT_EQ(puffs, 6);

    // The dead hero is not drawn; game over opens once the timer runs out.
    dt = 0.5f;
    for (int i = 0; i < 5; i++) {
        heroFrame();
        EXPECT_EQ(recordedCountOf(66) + recordedCountOf(67), 0);
    }
    EXPECT_EQ(LinkLog::get().count("gameOver"), 0);
    heroFrame();
    EXPECT_EQ(LinkLog::get().count("gameOver"), 1);

    // A null killer leaves the old name.
    placeHero(100, GROUND_Y);
    std::memcpy(player.killedBy, "OLD NAME", 9);
    player.hurt(99, nullptr);
    EXPECT_STREQ(player.killedBy, "OLD NAME");
}

TEST_F(PlayerStateTest, ExtraWeaponChargesAndTheHowToMessage)
{
    player.addExtraWeapon(1);
    EXPECT_EQ(player.extraWeapon, 1);
    EXPECT_EQ(player.extraAmmo, 1);
    EXPECT_EQ(extraHintShown, 1);
    EXPECT_STREQ(player.msgText, heroMessage(HERO_MSG_EXTRA_HOWTO));
    EXPECT_EQ(player.msgPausesPlay, 1);
    EXPECT_EQ(currentRoom.messageShown, 1);
    EXPECT_TRUE(played(9));
    player.msgText = nullptr;
    for (int i = 0; i < 4; i++)
        player.addExtraWeapon(1);
    EXPECT_EQ(player.extraAmmo, 3);
    EXPECT_EQ(player.msgText, nullptr);
    // Another kind takes over the charges held.
    player.addExtraWeapon(4);
    EXPECT_EQ(player.extraWeapon, 4);
    EXPECT_EQ(player.extraAmmo, 3);
    // Unlimited on a map that allows it.
    worldMap.flags |= MAP_UNLIMITED_EXTRA;
    for (int i = 0; i < 5; i++)
        player.addExtraWeapon(4);
    EXPECT_EQ(player.extraAmmo, 8);
}

TEST_F(PlayerStateTest, CubesAndExperience)
{
    player.cubes = 39;
    player.addCube();
    player.addCube();
    EXPECT_EQ(player.cubes, 40);

    struct Case {
        int upgrade, leaf, piggy;
        int calls, xp, hp, cubes;
    } cases[] = {
        {0, 0, 0, 23, 23, 4, 10},
        {0, 0, 0, 24, 0, 5, 10},
        {1, 0, 0, 12, 0, 5, 10},
        {0, 1, 1, 24, 0, 6, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calls);
        placeHero(100, GROUND_Y);
        player.hp = 4;
        player.cubes = 10;
        player.items[ITEM_UPGRADE_CIRCUIT - 1] = uint8_t(c.upgrade);
        player.items[ITEM_LEAF - 1] = uint8_t(c.leaf);
        player.items[ITEM_PIGGY_BANK - 1] = uint8_t(c.piggy);
        hud.xpFlashTimer = 0;
        for (int i = 0; i < c.calls; i++)
            player.addXp();
        EXPECT_EQ(player.xp, c.xp);
        EXPECT_EQ(player.hp, c.hp);
        EXPECT_EQ(player.cubes, c.cubes);
        EXPECT_FLOAT_EQ(hud.xpFlashTimer, c.xp == 0 ? 1.0f : 0.0f);
    }
    // Healing stops at the maximum.
    placeHero(100, GROUND_Y);
    for (int i = 0; i < 24; i++)
        player.addXp();
    EXPECT_EQ(player.hp, 8);
}

TEST_F(PlayerStateTest, RoomItemsAndTheirAchievements)
{
    // A PROTECTION pickup taken as the room item: +4 maximum, +4 HP, shown as item 16.
    player.hp = 5;
    currentRoom.itemId = 26;
    player.giveRoomItem(1);
    EXPECT_EQ(player.items[25], 1);
    EXPECT_EQ(player.items[ITEM_PROTECTION - 1], 1);
    EXPECT_EQ(player.maxHp, 12);
    EXPECT_EQ(player.hp, 9);
    EXPECT_TRUE(played(10));
    // Item 16 (quick item) is unlocked unless it failed.
    EXPECT_TRUE(LinkLog::get().unlocked(16));

    LinkLog::get() = LinkLog{};
    LinkLog::get().failedAchievements = {16};
    currentRoom.itemId = ITEM_ACCESS_CARD_3;
    player.giveRoomItem(1);
    EXPECT_EQ(LinkLog::get().achievements, std::vector<int>({3}));

    // Every item: 7; every pickup and the shop items: 6 and 8; batteries raise the capacity.
    LinkLog::get() = LinkLog{};
    for (int id = 1; id <= 32; id++)
        player.items[id - 1] = 1;
    currentRoom.itemId = 30;
    player.giveRoomItem(0);
    EXPECT_TRUE(LinkLog::get().unlocked(6));
    EXPECT_TRUE(LinkLog::get().unlocked(7));
    EXPECT_TRUE(LinkLog::get().unlocked(8));
    EXPECT_EQ(player.maxHp, 24);
    EXPECT_EQ(player.cubeCapacity, 200);

    // A room byte outside 1..32 gives nothing and writes nothing past the flags.
    placeHero(100, GROUND_Y);
    currentRoom.itemId = -5;
    player.giveRoomItem(1);
    currentRoom.itemId = 90;
    player.giveRoomItem(1);
    for (int i = 0; i < ITEM_FLAGS; i++)
        EXPECT_EQ(player.items[i], 0);
}

TEST_F(PlayerStateTest, RoomMessagesOnTheStoryMap)
{
    // A dark room without NIGHT VISION: the message pauses play, and only once per run.
    currentRoom.tilesetIndex = 1;
    heroFrame();
    EXPECT_STREQ(player.msgText, heroMessage(HERO_MSG_DARK));
    EXPECT_EQ(player.msgPausesPlay, 1);
    player.msgText = nullptr;
    player.msgPausesPlay = 0;
    enter(4, 2);
    currentRoom.tilesetIndex = 1;
    heroFrame();
    EXPECT_EQ(player.msgText, nullptr);

    // The shield message in room (15, 0) shows on every visit, without pausing.
    paint(15, 0, ROOM);
    for (int visit = 0; visit < 2; visit++) {
        enter(15, 0);
        placeHero(100, GROUND_Y);
        heroFrame();
        EXPECT_STREQ(player.msgText, heroMessage(HERO_MSG_SHIELD));
        EXPECT_EQ(player.msgPausesPlay, 0);
        player.msgText = nullptr;
    }
    // Not on a custom map, and not with ATOMIC POWER.
    enter(15, 0);
    LinkLog::get().customMap = 1;
    heroFrame();
    EXPECT_EQ(player.msgText, nullptr);
    LinkLog::get().customMap = 0;
    player.items[ITEM_ATOMIC_POWER - 1] = 1;
    heroFrame();
    EXPECT_EQ(player.msgText, nullptr);

    // A message box keeps the hero from walking.
    player.msgText = "X";
    const float x0 = player.x;
    heroFrame(held(1, 0));
    EXPECT_FLOAT_EQ(player.x, x0);
}

TEST_F(PlayerStateTest, FiringTheMainAndExtraWeapons)
{
    t_actions fire{};
    fire.firePressed = 1;
    heroFrame(fire);
    ASSERT_EQ(shots.count, 1);
    EXPECT_FLOAT_EQ(shots.list[0].x, 116);  // muzzle x + 8 + 8 x facing
    EXPECT_FLOAT_EQ(shots.list[0].y, GROUND_Y + 8);
    EXPECT_FLOAT_EQ(player.fireCooldown, 0.15f);
    EXPECT_EQ(player.stateFlags & 0x80, 0);
    // While the cooldown runs the hero standing on a floor does not walk (but may turn).
    const float x0 = player.x;
    heroFrame(held(0, 1));
    EXPECT_FLOAT_EQ(player.x, x0);
    EXPECT_EQ(player.facing, -1);
    // MULTITASKING lets him walk while firing.
    player.items[ITEM_MULTITASKING - 1] = 1;
    heroFrame(fire);
    heroFrame(held(0, 1));
    EXPECT_LT(player.x, x0);
    player.items[ITEM_MULTITASKING - 1] = 0;

    struct Case {
        int kind, shotsSpawned;
    } cases[] = {{1, 1}, {2, 1}, {3, 1}, {4, 24}, {5, 3}, {6, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        placeHero(100, GROUND_Y);
        shots.clear();
        player.extraWeapon = c.kind;
        player.extraAmmo = 1;
        t_actions extra{};
        extra.fireExtraPressed = 1;
        heroFrame(extra);
        EXPECT_EQ(shots.count, c.shotsSpawned);
        EXPECT_EQ(player.extraWeapon, 0);
        EXPECT_EQ(player.extraAmmo, 0);
        if (c.kind == 2) {
            EXPECT_FLOAT_EQ(shots.list[0].x, 104);
        }
        if (c.kind == 5) {
            EXPECT_FLOAT_EQ(shots.list[1].aux, -40);
            EXPECT_FLOAT_EQ(shots.list[1].speed, 40);
            EXPECT_FLOAT_EQ(shots.list[2].aux, 40);
        }
        if (c.kind == 6) {
            EXPECT_FLOAT_EQ(player.laserTimer, 1.0f);
        }
        if (c.shotsSpawned) {
            EXPECT_NE(player.stateFlags & 0x80, 0);
        }
    }
    // The laser traces the beam in front of the hero, with hit boxes every 0.15 s.
    LinkLog::get().lasers.clear();
    dt = 0.06f;
    for (int i = 0; i < 4; i++)
        heroFrame();
    ASSERT_EQ(LinkLog::get().lasers.size(), 4u);
    EXPECT_EQ(LinkLog::get().lasers[0].x, 116);
    EXPECT_EQ(LinkLog::get().lasers[0].y, int(GROUND_Y) + 5);
    EXPECT_EQ(LinkLog::get().lasers[0].tick, 1);
    EXPECT_EQ(LinkLog::get().lasers[1].tick, 0);
    EXPECT_EQ(LinkLog::get().lasers[3].tick, 1);

    // No main weapon on a map that switches it off.
    placeHero(100, GROUND_Y);
    shots.clear();
    worldMap.flags |= MAP_MAIN_WEAPON_OFF;
    heroFrame(fire);
    EXPECT_EQ(shots.count, 0);
}

TEST_F(PlayerStateTest, DrawingTheHeroAndHisShield)
{
    heroFrame();
    auto drawn = drawnSprites();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0], (Drawn{66, 100, GROUND_Y}));
    EXPECT_EQ(spriteRecorder.sprites[0].flipX, 0);

    // Red while hurt (during the blink), facing the other way.
    player.hurt(1, nullptr);
    total = 0;
    actions = {};
    soundManager.beginFrame();
    spriteRecorder.clear();
    player.update();
    ASSERT_GE(spriteRecorder.spriteCount, 1);
    EXPECT_FLOAT_EQ(spriteRecorder.sprites[0].color[0][1], 0);
    EXPECT_FLOAT_EQ(spriteRecorder.sprites[0].color[0][0], 1);

    // The shield shows exactly when the next force-field contact will be deflected.
    placeHero(100, GROUND_Y);
    player.items[ITEM_FORCE_FIELD - 1] = 1;
    for (int hits = 0; hits < 8; hits++) {
        forceFieldHits = hits;
        heroFrame();
        EXPECT_EQ(recordedCountOf(222), hits % 4 == 2 ? 1 : 0);
    }
}

TEST_F(PlayerStateTest, SpeechMessageFromATypedDigit)
{
    std::strcpy(trollMessages[2], "HELLO");
    inputState.pressed[KEY_CHAR] = '3';
    heroFrame();
    EXPECT_EQ(player.speechIndex, 2);
    EXPECT_GT(player.speechTimer, 2.9f);
    // Box corners and the five letters; the first letter sits at x - 4n + 8.
    bool foundH = false;
    for (const Drawn& d : drawnSprites())
        if (d.image == 'H' - 32 && d.x == 100 - 20 + 8 && d.y == GROUND_Y - 16)
            foundH = true;
    EXPECT_TRUE(foundH);
    inputState.pressed[KEY_CHAR] = 0;
    dt = 1.0f;
    for (int i = 0; i < 3; i++)
        heroFrame();
    EXPECT_EQ(recordedCountOf('H' - 32), 0);
}

TEST_F(PlayerStateTest, ItemsKeyOpensTheInventoryUnlessTheEditorHoldsTheWorld)
{
    t_actions items{};
    items.itemsPressed = 1;
    heroFrame(items);
    EXPECT_EQ(LinkLog::get().count("inventory"), 1);
    LinkLog::get().editorActive = 1;
    LinkLog::get().editorTab = 1;
    heroFrame(items);
    EXPECT_EQ(LinkLog::get().count("inventory"), 1);
}

} // namespace
