// The troll link's picture exchange on the receiving side, over the real image banks: a watching
// friend's hero and tileset requests (kinds 5 and 8) and their answers, and the tileset picture and
// index answers (kinds 9 and 10) that reach the watcher.
#include "engine/platform/timer.h"
#include "game/core/game.h"
#include "game/troll/troll_link.h"
#include "game/troll/troll_links.h"
#include "game/world/map.h"
#include "game/world/room.h"
#include "game/world/tileset.h"
#include "tests/world/world_test_support.h"

#include <vector>

namespace {

constexpr uint64_t FRIEND = 0x0110000100000007ull;
constexpr uint64_t OTHER = FRIEND + 1;

struct SentPacket {
    uint64_t peer;
    std::vector<unsigned char> bytes;
    int kind() const { return bytes.size() > 3 ? bytes[3] : -1; }
};
std::vector<SentPacket> sent;
int editorOn = 0, tilesetEditorOn = 0;

class TrollTilesetExchange : public ::testing::Test {
protected:
    static void SetUpTestSuite() { loadWorldBanksOnce(); }
    void SetUp() override
    {
        FakeCloud::install();
        customTileset.restoreAllBanks();
        customTileset.clear();
        troll.reset();
        sent.clear();
        editorOn = tilesetEditorOn = 0;
        trollLinks = t_trollLinks{};
        trollLinks.sendPacket = [](uint64_t peer, const unsigned char* packet, int size) {
            sent.push_back({peer, std::vector<unsigned char>(packet, packet + size)});
            return 1;
        };
        trollLinks.editorActive = [] { return editorOn; };
        trollLinks.tilesetEditorActive = [] { return tilesetEditorOn; };
        game.screen = SCREEN_PLAY;
        currentRoom.tilesetIndex = 3;
    }
    void TearDown() override
    {
        trollLinks = t_trollLinks{};
        troll.reset();
        game.screen = 0;
        customTileset.restoreAllBanks();
    }
    static void receive(t_trollPacketKind kind, const std::vector<unsigned char>& payload, uint64_t from = FRIEND)
    {
        std::vector<unsigned char> p(4 + payload.size());
        buildTrollPacket(int(kind), payload.data(), int(payload.size()), p.data(), int(p.size()));
        troll.handlePacket(p.data(), int(p.size()), from);
    }
    // Frames of the game pass (no packet arrives in them).
    static void pass(float seconds)
    {
        frameTime.dt = 0.5f;
        for (float t = 0; t < seconds; t += 0.5f)
            troll.update();
    }
    // What the watching troller sees: it has picked FRIEND and is on the troll screen.
    static void watchFriend()
    {
        game.screen = SCREEN_TROLL;
        troll.friendCount = 2;
        troll.friendIds[0] = OTHER;
        troll.friendIds[1] = FRIEND;
        troll.selectedFriend = 1;
    }
    static std::vector<unsigned char> picturePayload(int index, unsigned char fill)
    {
        std::vector<unsigned char> p(TROLL_PICTURE_BYTES, fill);
        p[0] = (unsigned char)index;
        return p;
    }
};

TEST_F(TrollTilesetExchange, RequestsAreAnsweredOnlyToTheWatcherAndAtMostOncePerInterval)
{
    struct Case {
        t_trollPacketKind request, reply;
    } cases[] = {
        {t_trollPacketKind::HERO_REQUEST, t_trollPacketKind::HERO_REPLY},
        {t_trollPacketKind::TILESET_REQUEST, t_trollPacketKind::TILESET_INDEX},
    };
    for (const Case& c : cases) {
        troll.reset();
        sent.clear();
        receive(c.request, {});
        EXPECT_TRUE(sent.empty()) << "nobody watches this game";

        receive(t_trollPacketKind::WATCH_REQUEST, {});
        receive(c.request, {}, OTHER);
        EXPECT_TRUE(sent.empty()) << "a friend who does not watch";
        receive(c.request, {});
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].peer, FRIEND);
        EXPECT_EQ(sent[0].kind(), int(c.reply));

        // A flood gets nothing more until the interval has run out.
        for (int i = 0; i < 20; i++)
            receive(c.request, {});
        pass(TROLL_REPLY_SECONDS - 1);
        receive(c.request, {});
        EXPECT_EQ(sent.size(), 1u);
        pass(1);
        receive(c.request, {});
        EXPECT_EQ(sent.size(), 2u) << "the troller's own pace (every 5 s) is always answered";

        // Once the friend stops asking for screens it no longer counts as watching.
        pass(TROLL_WATCH_SECONDS);
        receive(c.request, {});
        EXPECT_EQ(sent.size(), 2u);
    }
    // The hero answer carries the hero picture.
    ASSERT_EQ(sent.size(), 2u);
    troll.reset();
    sent.clear();
    receive(t_trollPacketKind::WATCH_REQUEST, {});
    receive(t_trollPacketKind::HERO_REQUEST, {});
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].bytes.size(), size_t(4 + TROLL_PICTURE_BYTES));
    EXPECT_EQ(std::memcmp(sent[0].bytes.data() + 4, heroPixels(), TROLL_PICTURE_BYTES), 0);
}

TEST_F(TrollTilesetExchange, EveryWatcherIsAnsweredAtItsOwnPace)
{
    // Two friends watch at once, their requests interleaved as the network hands them out.
    for (uint64_t watcher : {FRIEND, OTHER})
        receive(t_trollPacketKind::WATCH_REQUEST, {}, watcher);
    for (t_trollPacketKind request : {t_trollPacketKind::HERO_REQUEST, t_trollPacketKind::TILESET_REQUEST})
        for (uint64_t watcher : {FRIEND, OTHER, FRIEND})
            receive(request, {}, watcher);
    ASSERT_EQ(sent.size(), 4u) << "one hero and one tileset answer each, and no more";
    const t_trollPacketKind kinds[] = {t_trollPacketKind::HERO_REPLY, t_trollPacketKind::HERO_REPLY,
                                       t_trollPacketKind::TILESET_INDEX, t_trollPacketKind::TILESET_INDEX};
    for (size_t i = 0; i < sent.size(); i++) {
        EXPECT_EQ(sent[i].peer, i % 2 ? OTHER : FRIEND);
        EXPECT_EQ(sent[i].kind(), int(kinds[i]));
    }

    // The one that keeps asking for screens keeps its answers; the other stops counting.
    for (float t = 0; t < TROLL_WATCH_SECONDS; t += 1) {
        receive(t_trollPacketKind::WATCH_REQUEST, {}, FRIEND);
        pass(1);
    }
    sent.clear();
    for (uint64_t watcher : {FRIEND, OTHER})
        receive(t_trollPacketKind::HERO_REQUEST, {}, watcher);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].peer, FRIEND);
}

TEST_F(TrollTilesetExchange, TilesetRequestsAnswerIndexOrPicture)
{
    struct Case {
        const char* what;
        int roomTileset, customSlot, tilesetEditor;
        int kind, index;
    } cases[] = {
        {"built-in tileset", 3, -1, 0, 10, 3},
        {"unknown tileset byte plays slot 0", 12, -1, 0, 10, 0},
        {"user tileset on the room's slot", 3, 3, 0, 9, 3},
        {"tileset editor", 3, -1, 1, 9, CUSTOM_TILESET_SLOT},
    };
    for (const Case& c : cases) {
        customTileset.restoreAllBanks();
        troll.reset();
        sent.clear();
        currentRoom.tilesetIndex = c.roomTileset;
        tilesetEditorOn = c.tilesetEditor;
        if (c.customSlot >= 0) {
            customTileset.setPixel(0, 0, TILE_WALL, 0xC0FFEE01);
            customTileset.applyToBank(c.customSlot, 1);
        }
        receive(t_trollPacketKind::WATCH_REQUEST, {});
        receive(t_trollPacketKind::TILESET_REQUEST, {});
        ASSERT_EQ(sent.size(), 1u) << c.what;
        const SentPacket& p = sent[0];
        EXPECT_EQ(p.kind(), c.kind) << c.what;
        ASSERT_GT(p.bytes.size(), 4u);
        EXPECT_EQ(p.bytes[4], c.index) << c.what;
        if (c.kind == 10) {
            EXPECT_EQ(p.bytes.size(), 5u) << c.what;
            continue;
        }
        ASSERT_EQ(p.bytes.size(), size_t(4 + TROLL_PICTURE_BYTES)) << c.what;
        const uint32_t* picture = c.index == CUSTOM_TILESET_SLOT ? customPixels() : bankPicture(bankBackgrounds[c.index], 0);
        EXPECT_EQ(std::memcmp(p.bytes.data() + 5, picture, TROLL_PICTURE_BYTES - 1), 0) << c.what;
    }
}

TEST_F(TrollTilesetExchange, PicturesAreTakenOnlyFromTheWatchedFriendOnTheTrollScreen)
{
    const uint32_t customBefore = customPixels()[0];
    const uint32_t lastBefore = customPixels()[PICTURE_PIXELS - 1];
    // Ignored: not on the troll screen, from a friend not watched, with the editor on, a short
    // picture, an index that names no bank.
    receive(t_trollPacketKind::TILESET_PICTURE, picturePayload(CUSTOM_TILESET_SLOT, 0x11));
    watchFriend();
    receive(t_trollPacketKind::TILESET_PICTURE, picturePayload(CUSTOM_TILESET_SLOT, 0x22), OTHER);
    editorOn = 1;
    receive(t_trollPacketKind::TILESET_PICTURE, picturePayload(CUSTOM_TILESET_SLOT, 0x33));
    editorOn = 0;
    std::vector<unsigned char> shortPicture = picturePayload(CUSTOM_TILESET_SLOT, 0x44);
    shortPicture.pop_back();
    receive(t_trollPacketKind::TILESET_PICTURE, shortPicture);
    receive(t_trollPacketKind::TILESET_PICTURE, picturePayload(12, 0x55));
    EXPECT_EQ(customPixels()[0], customBefore);

    // Index 15: the custom picture takes the bytes after the index; its last byte keeps its value.
    receive(t_trollPacketKind::TILESET_PICTURE, picturePayload(CUSTOM_TILESET_SLOT, 0x66));
    EXPECT_EQ(customPixels()[0], 0x66666666u);
    EXPECT_EQ(customPixels()[PICTURE_PIXELS - 1] & 0xFF000000u, lastBefore & 0xFF000000u);
    EXPECT_EQ(customPixels()[PICTURE_PIXELS - 1] & 0x00FFFFFFu, 0x00666666u);
    EXPECT_EQ(customTilesetSlots[CUSTOM_TILESET_SLOT], 0);

    // Index 0 to 9: that background slot shows the received picture.
    receive(t_trollPacketKind::TILESET_PICTURE, picturePayload(4, 0x77));
    EXPECT_EQ(customTilesetSlots[4], 1);
    EXPECT_EQ(bankPicture(bankBackgrounds[4], 0)[100], 0x77777777u);
}

TEST_F(TrollTilesetExchange, AnIndexRevertsASlotOnlyForTheWatcher)
{
    // A victim playing a custom map: its slot 2 holds the map's tileset.
    const uint32_t original = bankPicture(bankBackgrounds[2], 0)[2 * 256 + 2];
    customTileset.setPixel(0, 0, TILE_WALL, 0xFEEDFACE);
    customTileset.applyToBank(2, 1);
    const std::vector<unsigned char> two = {2};
    for (int screen : {int(SCREEN_PLAY), int(SCREEN_SHOP), int(SCREEN_TITLE)}) {
        game.screen = screen;
        receive(t_trollPacketKind::TILESET_INDEX, two);
    }
    EXPECT_EQ(customTilesetSlots[2], 1) << "a friend's index cannot revert the map's tileset";
    EXPECT_EQ(bankPicture(bankBackgrounds[2], 0)[2 * 256 + 2], 0xFEEDFACEu);

    watchFriend();
    receive(t_trollPacketKind::TILESET_INDEX, two, OTHER);
    editorOn = 1;
    receive(t_trollPacketKind::TILESET_INDEX, two);
    editorOn = 0;
    receive(t_trollPacketKind::TILESET_INDEX, {2, 0});
    receive(t_trollPacketKind::TILESET_INDEX, {12});
    EXPECT_EQ(customTilesetSlots[2], 1);

    // The watched friend's answer: its room uses the built-in slot 2, so the watcher reloads it.
    receive(t_trollPacketKind::TILESET_INDEX, two);
    EXPECT_EQ(customTilesetSlots[2], 0);
    EXPECT_EQ(bankPicture(bankBackgrounds[2], 0)[2 * 256 + 2], original);
}

} // namespace
