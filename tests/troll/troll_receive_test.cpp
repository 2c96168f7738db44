// What a friend's packets do to the game that receives them: the actions on the hero's room, the
// message, the stored screen, the peer count, and everything that must be ignored.
#include "engine/util/tools.h"
#include "game/core/game.h"
#include "game/troll/troll_link.h"
#include "game/world/map.h"
#include "tests/game/game_test_support.h"
#include "tests/troll/troll_fakes.h"

#include <cmath>
#include <cstring>

namespace {

// Default sender id for receive(); the TROLL_DONE and screen tests also put it in the friend list
// or the selected slot.
constexpr uint64_t FRIEND = 0x0110000100000007ull;

// The output is 4 bytes longer than the payload because buildTrollPacket writes a header ahead of
// it; the payload is copied after that header.
std::vector<unsigned char> lbk(t_trollPacketKind kind, const std::vector<unsigned char>& payload)
{
    std::vector<unsigned char> p(4 + payload.size());
    buildTrollPacket(int(kind), payload.data(), int(payload.size()), p.data(), int(p.size()));
    return p;
}

// The payload is always TROLL_ACTION_BYTES long. The default name "ANNA" is what the spawned mobs'
// killer field is checked against.
std::vector<unsigned char> actionPayload(int x, int y, int action, const char* name = "ANNA")
{
    std::vector<unsigned char> a(TROLL_ACTION_BYTES);
    writeTrollAction(x, y, action, name, a.data());
    return a;
}

class TrollReceiveTest : public DrawingTest {
protected:
    // The fake room must be installed before any action arrives so that spawns land in
    // fakeRoom().mobs. SCREEN_PLAY is needed because actions, messages and hero pictures are
    // ignored on other screens.
    void SetUp() override
    {
        DrawingTest::SetUp();
        troll.reset();
        installFakeRoom();
        game.screen = SCREEN_PLAY;
        customHeroSkin = 0;
    }
    void TearDown() override
    {
        removeFakeRoom();
        game.screen = 0;
        troll.reset();
        DrawingTest::TearDown();
    }
    // Packets come from FRIEND unless a test passes another sender.
    void receive(const std::vector<unsigned char>& bytes, uint64_t from = FRIEND)
    {
        troll.handlePacket(bytes.data(), int(bytes.size()), from);
    }
    void act(int x, int y, int action) { receive(lbk(t_trollPacketKind::ACTION, actionPayload(x, y, action))); }
    std::vector<FakeMob>& mobs() { return fakeRoom().mobs; }
};

} // namespace

TEST_F(TrollReceiveTest, ShootHimAimsTwoBulletsFromTheFarSide)
{
    // The target is (200, 100). Each bullet starts at x 256 on its own row, so the first flies
    // along (-56, 76) scaled to length 100.
    act(200, 100, TROLL_SHOOT);
    ASSERT_EQ(mobs().size(), 2u);
    const int rows[2] = {24, 192};
    for (int i = 0; i < 2; i++) {
        const FakeMob& m = mobs()[size_t(i)];
        EXPECT_EQ(m.type, TROLL_MOB_BULLET);
        EXPECT_EQ(m.x, 256) << "the hero stands left of 128";
        EXPECT_EQ(m.y, rows[i]);
        EXPECT_EQ(m.variant, 4);
        EXPECT_EQ(m.killer, "ANNA");
        // Speed 100 towards the target point.
        EXPECT_NEAR(std::hypot(m.vx, m.vy), 100, 0.01);
        EXPECT_NEAR(std::atan2(m.vy, m.vx), std::atan2(100.0f - float(rows[i]), 200.0f - 256), 0.01);
    }
    EXPECT_TRUE(played(11));

    // From the left when the hero stands right of the middle; a refused spawn ends the action.
    nextFrame();
    // nextFrame above makes sure that the sound of the first shot cannot satisfy the played(11)
    // check below.
    mobs().clear();
    fakeRoom().heroX = 200;
    // With spawnRoom at 0 the fake room refuses every spawn, so not even a second bullet or the
    // sound follows.
    fakeRoom().spawnRoom = 0;
    act(50, 50, TROLL_SHOOT);
    EXPECT_TRUE(mobs().empty());
    EXPECT_FALSE(played(11));
    fakeRoom().spawnRoom = 128;
    // The hero is at x 200, right of the middle, so the one blind mob enters at x 0 moving right
    // at 140.
    act(50, 50, TROLL_BLIND);
    ASSERT_EQ(mobs().size(), 1u);
    EXPECT_EQ(mobs()[0].x, 0);
    EXPECT_EQ(mobs()[0].vx, 140);
    EXPECT_EQ(mobs()[0].variant, 2);
}

TEST_F(TrollReceiveTest, BarrelsBlindKangarooAndPlatforms)
{
    // Barrels only while the hero is lower on the screen than y 64 (y grows downwards).
    tools.setRandomIndex(0);
    fakeRoom().heroY = 65;
    act(2, 0, TROLL_BARRELS);
    ASSERT_EQ(mobs().size(), 1u);
    EXPECT_EQ(mobs()[0].type, TROLL_MOB_BARREL);
    EXPECT_GE(mobs()[0].x, 8) << "clamped into the screen";
    EXPECT_LE(mobs()[0].x, 17);
    EXPECT_EQ(mobs()[0].y, 0);

    // At y 64, 40 and 0 the count stays at the one earlier barrel.
    for (float y : {64.0f, 40.0f, 0.0f}) {
        fakeRoom().heroY = y;
        act(100, 0, TROLL_BARRELS);
        EXPECT_EQ(mobs().size(), 1u) << "no barrel while the hero is at y 64 or above it: y " << y;
    }
    fakeRoom().heroY = 160;
    act(300, 0, TROLL_BARRELS);
    ASSERT_EQ(mobs().size(), 2u);
    EXPECT_EQ(mobs()[1].x, 248) << "clamped into the screen";
    mobs().pop_back();
    // The hero at y 40 would stop barrels, but the kangaroo below still comes. It enters at x 256
    // at the target's y and moves left at 140, and the target's x of 10 is not used.
    fakeRoom().heroY = 40;

    act(10, 120, TROLL_KANGAROO);
    ASSERT_EQ(mobs().size(), 2u);
    EXPECT_EQ(mobs()[1].x, 256);
    EXPECT_EQ(mobs()[1].y, 120);
    EXPECT_EQ(mobs()[1].vx, -140);
    EXPECT_EQ(mobs()[1].variant, 3);

    // Fake platforms: at the block cell of the point, truncating toward zero; the ninth removes
    // the oldest.
    mobs().clear();
    act(37, 75, TROLL_FAKE_PLATFORM);
    ASSERT_EQ(mobs().size(), 1u);
    // For the point (37, 75): x becomes 32, and y is 32 * ((75 - 8) / 32) + 24 = 32 * 2 + 24 = 88.
    EXPECT_EQ(mobs()[0].x, 32);
    EXPECT_EQ(mobs()[0].y, 32 * ((75 - 8) / 32) + 24);
    act(5, 2, TROLL_FAKE_PLATFORM);
    EXPECT_EQ(mobs()[1].y, 24) << "(2 - 8) / 32 is 0";
    // Six more platforms make eight, and all of them are alive.
    for (int i = 0; i < 6; i++)
        act(100, 100, TROLL_FAKE_PLATFORM);
    ASSERT_EQ(mobs().size(), 8u);
    for (const FakeMob& m : mobs())
        EXPECT_EQ(m.health, 1);
    act(100, 100, TROLL_FAKE_PLATFORM);
    ASSERT_EQ(mobs().size(), 9u);
    // The ninth is placed, and the oldest is killed by setting its health to 0 rather than being
    // erased, so the count is 9.
    EXPECT_EQ(mobs()[0].health, 0);
    EXPECT_EQ(mobs()[1].health, 1);
    EXPECT_TRUE(played(SFX_MENU_ACCEPT));

    // Points at the ends of the 32-bit range place nothing outside what int can hold.
    act(INT32_MIN, INT32_MIN, TROLL_FAKE_PLATFORM);
    act(INT32_MAX, INT32_MAX, TROLL_BARRELS);
}

TEST_F(TrollReceiveTest, MobsAtThePointAreHealedSpedUpOrKilled)
{
    // Mobs whose box holds (50, 50) strictly inside: the first three.
    mobs() = {{TROLL_MOB_MEDIC, 40, 40, 3, 1, 0, 0, "", 0},
              {10, 35, 35, 2, 1, 0, 0, "", 0},
              {TROLL_MOB_BOSS, 45, 45, 62, 1, 0, 0, "", 0},
              {TROLL_MOB_MEDIC, 50, 50, 3, 1, 0, 0, "", 0},  // (50, 50) is on its edge
              {TROLL_MOB_MEDIC, 200, 50, 3, 1, 0, 0, "", 0}};
    // Health grows by 4, so 3 becomes 7 and 2 becomes 6. The boss's 62 is held at 64. The mob on
    // the edge and the one at x 200 are left alone.
    act(50, 50, TROLL_HEALTHIER_MOB);
    EXPECT_EQ(mobs()[0].health, 7);
    EXPECT_EQ(mobs()[1].health, 6);
    EXPECT_EQ(mobs()[2].health, 64) << "the boss stops at its starting health";
    EXPECT_EQ(mobs()[3].health, 3);
    EXPECT_EQ(mobs()[4].health, 3);

    // Both non-boss mobs inside the box get a speedUp of 5.
    act(50, 50, TROLL_FASTER_MOB);
    EXPECT_EQ(mobs()[0].speedUp, 5);
    EXPECT_EQ(mobs()[1].speedUp, 5);
    EXPECT_EQ(mobs()[2].speedUp, 0) << "never the boss";

    // Only the medic strictly inside is killed; the type-10 mob and the medic on the edge keep
    // their health.
    act(50, 50, TROLL_DESTROY_MEDIC);
    EXPECT_EQ(mobs()[0].health, 0);
    EXPECT_EQ(mobs()[1].health, 6) << "only medics";
    EXPECT_EQ(mobs()[3].health, 3);
    EXPECT_TRUE(played(11));
}

TEST_F(TrollReceiveTest, ActionsThatMustDoNothing)
{
    // Action numbers 9 and -1 are outside the known actions.
    act(50, 50, 9);
    act(50, 50, -1);
    std::vector<unsigned char> shortAction = actionPayload(50, 50, TROLL_SHOOT);
    // One byte short of TROLL_ACTION_BYTES.
    shortAction.pop_back();
    receive(lbk(t_trollPacketKind::ACTION, shortAction));
    std::vector<unsigned char> legacyWithName = actionPayload(50, 50, TROLL_SHOOT);
    // A full named payload under the legacy kind does not have the legacy size.
    receive(lbk(t_trollPacketKind::ACTION_LEGACY, legacyWithName));
    fakeRoom().editor = 1;
    act(50, 50, TROLL_SHOOT);
    EXPECT_TRUE(mobs().empty());
    EXPECT_FALSE(played(11));

    // The legacy action works like the named one, with an empty name.
    fakeRoom().editor = 0;
    std::vector<unsigned char> legacy = actionPayload(50, 50, TROLL_BLIND);
    // Cutting the payload to the legacy size drops the name bytes.
    legacy.resize(TROLL_LEGACY_ACTION_BYTES);
    receive(lbk(t_trollPacketKind::ACTION_LEGACY, legacy));
    ASSERT_EQ(mobs().size(), 1u);
    EXPECT_EQ(mobs()[0].killer, "");
}

TEST_F(TrollReceiveTest, MessagesShowOnThePlayScreenOnly)
{
    std::vector<unsigned char> text(32, 'A');
    // A message needs 32 bytes, so one byte short leaves the timer at 0.
    receive(lbk(t_trollPacketKind::MESSAGE, std::vector<unsigned char>(31, 'B')));
    EXPECT_EQ(troll.receivedMessageTimer, 0) << "31 bytes are not a message";

    receive(lbk(t_trollPacketKind::MESSAGE, text));
    // Of the 32 bytes, 31 characters are kept. The text starts at x -8 * 31 = -248 with a timer of
    // 4.
    EXPECT_EQ(std::string(troll.receivedMessage), std::string(31, 'A'));
    EXPECT_EQ(troll.receivedMessageTimer, 4);
    EXPECT_EQ(troll.receivedMessageX, -8 * 31);
    EXPECT_TRUE(played(SFX_MENU_ACCEPT));

    // The reset clears the timer, so a nonzero timer below would come from one of the two packets
    // that must be ignored, on the title screen or in the editor.
    troll.reset();
    game.screen = SCREEN_TITLE;
    receive(lbk(t_trollPacketKind::MESSAGE, text));
    game.screen = SCREEN_PLAY;
    fakeRoom().editor = 1;
    receive(lbk(t_trollPacketKind::MESSAGE, text));
    EXPECT_EQ(troll.receivedMessageTimer, 0);
}

TEST_F(TrollReceiveTest, ScreensAreStoredOnlyFromTheWatchedFriendOnTheTrollScreen)
{
    troll.friendCount = 2;
    troll.friendIds[0] = FRIEND + 1;
    troll.friendIds[1] = FRIEND;
    troll.selectedFriend = 1;
    // The stream is compared byte for byte, so what it encodes does not matter here.
    const std::vector<unsigned char> stream = {1, 0, 0xFF, 4, 4, 10, 0, 20, 0, 0};
    receive(lbk(t_trollPacketKind::SCREEN, stream));
    // SetUp leaves the game on SCREEN_PLAY.
    EXPECT_EQ(trollScreenLength, 0) << "not on the troll screen";

    game.screen = SCREEN_TROLL;
    receive(lbk(t_trollPacketKind::SCREEN, stream), FRIEND + 1);
    EXPECT_EQ(trollScreenLength, 0) << "from a friend who is not watched";
    receive(lbk(t_trollPacketKind::SCREEN, stream));
    ASSERT_EQ(trollScreenLength, int(stream.size()));
    EXPECT_EQ(std::memcmp(trollScreenBuffer, stream.data(), stream.size()), 0);
    // A stored screen sets the watch request timer back to 4.
    EXPECT_EQ(troll.watchRequestTimer, 4);

    // Larger than any screen of ours: dropped, the stored one stays, the game goes on.
    receive(lbk(t_trollPacketKind::SCREEN, std::vector<unsigned char>(262144, 1)));
    receive(lbk(t_trollPacketKind::SCREEN, std::vector<unsigned char>(16385, 1)));
    EXPECT_EQ(trollScreenLength, int(stream.size()));
}

TEST_F(TrollReceiveTest, HeroPicturesAndRequestsThatAreIgnored)
{
    const std::vector<unsigned char> picture(262144, 0x55);
    // One byte short of the 262144-byte picture. The full picture is then sent on the title screen
    // and in the editor, so customHeroSkin must stay 0.
    receive(lbk(t_trollPacketKind::HERO_PICTURE, std::vector<unsigned char>(262143, 0x55)));
    game.screen = SCREEN_TITLE;
    receive(lbk(t_trollPacketKind::HERO_PICTURE, picture));
    game.screen = SCREEN_PLAY;
    fakeRoom().editor = 1;
    receive(lbk(t_trollPacketKind::HERO_PICTURE, picture));
    EXPECT_EQ(customHeroSkin, 0);

    // TROLL_DONE counts only from the friend this player trolls.
    receive(lbk(t_trollPacketKind::TROLL_DONE, {}));
    EXPECT_TRUE(fakeRoom().unlocked.empty()) << "no friend selected";
    troll.friendCount = 2;
    troll.friendIds[0] = FRIEND;
    troll.friendIds[1] = FRIEND + 1;
    // The selected friend is FRIEND + 1, so the report from FRIEND just below is not theirs.
    troll.selectedFriend = 1;
    receive(lbk(t_trollPacketKind::TROLL_DONE, {}));
    EXPECT_TRUE(fakeRoom().unlocked.empty()) << "another friend's report";
    // TROLL_DONE must carry an empty payload; one byte is enough to refuse it.
    receive(lbk(t_trollPacketKind::TROLL_DONE, {0}), FRIEND + 1);
    EXPECT_TRUE(fakeRoom().unlocked.empty()) << "wrong size";
    receive(lbk(t_trollPacketKind::TROLL_DONE, {}), FRIEND + 1);
    EXPECT_EQ(fakeRoom().unlocked, std::vector<int>{TROLL_DONE_ACHIEVEMENT});

    // A watch request with a payload byte is ignored. An empty one records the sender as the
    // watcher.
    receive(lbk(t_trollPacketKind::WATCH_REQUEST, {1}));
    EXPECT_EQ(troll.watchRequested, 0);
    receive(lbk(t_trollPacketKind::WATCH_REQUEST, {}));
    EXPECT_EQ(troll.watchRequested, 1);
    EXPECT_EQ(troll.watcherId, FRIEND);
}

TEST_F(TrollReceiveTest, PeersAreCountedForFiveSecondsTwelveAtMost)
{
    // Thirteen different senders, one more than the 12 that are counted.
    for (int i = 0; i < 13; i++)
        receive(lbk(t_trollPacketKind(0), {}), FRIEND + uint64_t(i));  // any packet with the magic counts
    // The same length and kind as a real packet, with only the first header byte changed.
    receive({'X', 'B', 'K', 2}, FRIEND + 20);                          // without the magic it does not
    // Each update advances 0.5 s, so the ten updates below take 5 s.
    dt = 0.5f;
    troll.update();
    EXPECT_EQ(troll.activePeers, 12);
    // Only FRIEND keeps sending through those 5 s; the other eleven expire.
    for (int i = 0; i < 10; i++) {
        receive(lbk(t_trollPacketKind::WATCH_REQUEST, {}), FRIEND);
        troll.update();
    }
    EXPECT_EQ(troll.activePeers, 1) << "only the one that kept talking";
    // Another 5 s without packets, and FRIEND expires too.
    for (int i = 0; i < 10; i++)
        troll.update();
    EXPECT_EQ(troll.activePeers, 0);
    // FRIEND + 12 was the thirteenth sender, turned away earlier, and now fits in a freed entry.
    receive(lbk(t_trollPacketKind::WATCH_REQUEST, {}), FRIEND + 12);
    troll.update();
    EXPECT_EQ(troll.activePeers, 1) << "a freed entry takes the next sender";
}

TEST(TrollNames, FriendNamesAreFilteredAndCut)
{
    char out[TROLL_FRIEND_NAME_BYTES];
    // Lower case becomes upper case and '_' becomes a space.
    filterFriendName("xy_z", out);
    EXPECT_STREQ(out, "XY Z");
    // Each byte of a two-byte UTF-8 letter becomes a space, so each of the two accented letters
    // leaves two spaces.
    filterFriendName("J\xc3\xa9r\xc3\xb4me (99)!", out);
    EXPECT_STREQ(out, "J  R  ME (99)!");
    const std::string seventy(70, 'q');
    filterFriendName(seventy.c_str(), out);
    // Seventy characters are cut to 62.
    EXPECT_EQ(std::string(out), std::string(62, 'Q'));
}
