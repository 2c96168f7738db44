// The found-friends file: its layout, the damaged files that must give an empty collection, and
// the round trip through the local Steam client's cloud.
#include "engine/files/file.h"
#include "engine/memory/fatal_test_hook.h"
#include "engine/steam/gaming.h"
#include "game/persist/twitch_file.h"
#include "steamworks/steam_api.h"
#include "tests/game/game_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Flags follow an i % 3 pattern, so 32 flags set slots 0, 3, ..., 30, eleven in all; an empty
// close string adds no bytes, which the case without version and flags relies on.
std::vector<uint8_t> friendsFile(const char* open, int version, int flagBytes, const char* close)
{
    Bytes f;
    f.raw(open, std::strlen(open)).i32(version);
    for (int i = 0; i < flagBytes; i++)
        f.u8(i % 3 == 0 ? 1 : 0);
    f.raw(close, std::strlen(close));
    return f.b;
}

TEST(TwitchFile, WrittenLayoutReadsBack)
{
    uint8_t found[TWITCH_FOUND_SLOTS] = {};
    found[0] = found[5] = found[23] = 1;
    tv_file out;
    ASSERT_TRUE(out.openForWrite(nullptr, TWITCH_SCRATCH_SIZE));
    writeTwitchFile(out, found);
    ASSERT_EQ(out.size(), TWITCH_FILE_SIZE);
    std::vector<uint8_t> bytes(out.start, out.start + out.size());
    out.close();

    // The opening tag and a zero 32-bit version fill the first eight bytes.
    EXPECT_EQ(std::memcmp(bytes.data(), "TWCH\0\0\0\0", 8), 0);  // version 0
    // Flags start right after those eight bytes, so slot 5 sits at offset 13.
    EXPECT_EQ(bytes[8 + 5], 1);
    // The closing tag follows the 32 flag bytes: 8 + 32 = 40.
    EXPECT_EQ(std::memcmp(bytes.data() + 40, "twch", 4), 0);

    uint8_t back[TWITCH_FOUND_SLOTS];
    std::memset(back, 0xEE, sizeof back);
    ASSERT_EQ(readTwitchBlock(bytes.data(), int(bytes.size()), back), 1);
    EXPECT_EQ(std::memcmp(back, found, sizeof found), 0);
}

// One damaged-file case: a label for SCOPED_TRACE, the file bytes and the result readTwitchBlock
// must give.
struct FileCase {
    const char* what;
    std::vector<uint8_t> bytes;
    int good;
};

TEST(TwitchFile, DamagedFilesGiveAnEmptyCollection)
{
    // Four tag bytes, four version bytes, 32 flags and four closing bytes: 44 in all.
    std::vector<uint8_t> good = friendsFile("TWCH", 0, 32, "twch");
    // Twenty bytes keep the tag, the version and only 12 of the 32 flags.
    std::vector<uint8_t> cutInFlags(good.begin(), good.begin() + 20);
    std::vector<uint8_t> cutInTag(good.begin(), good.end() - 2);
    std::vector<uint8_t> trailing = good;
    trailing.push_back(7);
    const FileCase cases[] = {
        {"a good file", good, 1},
        {"any version is read", friendsFile("TWCH", 12345, 32, "twch"), 1},
        {"bytes after the closing tag are not read", trailing, 1},
        {"empty", {}, 0},
        {"only part of the tag", {'T', 'W'}, 0},
        {"wrong opening tag", friendsFile("SAVE", 0, 32, "twch"), 0},
        {"opening tag in lower case", friendsFile("twch", 0, 32, "twch"), 0},
        {"no version and flags", friendsFile("TWCH", 0, 0, ""), 0},
        {"cut inside the flags", cutInFlags, 0},
        {"cut inside the closing tag", cutInTag, 0},
        {"closing tag in upper case", friendsFile("TWCH", 0, 32, "TWCH"), 0},
        {"flags one byte short", friendsFile("TWCH", 0, 31, "twch"), 0},
        {"flags one byte long", friendsFile("TWCH", 0, 33, "twch"), 0},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t found[TWITCH_FOUND_SLOTS];
        std::memset(found, 0xEE, sizeof found);
        // An empty case passes nullptr with size 0, so the reader must cope with a null buffer.
        EXPECT_EQ(readTwitchBlock(c.bytes.empty() ? nullptr : c.bytes.data(), int(c.bytes.size()), found), c.good);
        int nonzero = 0;
        for (uint8_t b : found)
            nonzero += b != 0;
        // A good read sets slots 0, 3, ..., 30; a failed one must zero every slot, so no 0xEE byte
        // may survive.
        if (c.good)
            EXPECT_EQ(nonzero, 11);  // every third of the 32 slots
        else
            EXPECT_EQ(nonzero, 0);
    }
}

// Runs against the real Steam client: SetUp installs the fatal hook and starts the Steam API, and
// TearDown undoes both in reverse order after deleting the cloud file, so no test sees another's
// save.
class TwitchCloudTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        installThrowingFatalHook();
        // A failed assertion here skips the test body; the message carries Steam's init error.
        ASSERT_TRUE(SteamAPI_Init()) << SteamAPI_LastInitError();
    }
    void TearDown() override
    {
        gaming.cloudDelete(twitchFileName);
        SteamAPI_Shutdown();
        setFatalErrorHook(nullptr);
    }
};

TEST_F(TwitchCloudTest, SavedUnpackedAndLoadedBack)
{
    uint8_t found[TWITCH_FOUND_SLOTS] = {};
    found[2] = found[31] = 1;
    ASSERT_EQ(saveTwitchFile(found), 1);

    tv_file raw;
    ASSERT_TRUE(gaming.cloudRead(twitchFileName, &raw));
    // Reading the raw cloud file checks the stored size, not just the round trip.
    EXPECT_EQ(raw.size(), TWITCH_FILE_SIZE);  // not packed: no trailer
    raw.close();

    uint8_t back[TWITCH_FOUND_SLOTS];
    std::memset(back, 0xEE, sizeof back);
    ASSERT_EQ(loadTwitchFile(back), 1);
    EXPECT_EQ(std::memcmp(back, found, sizeof found), 0);
}

TEST_F(TwitchCloudTest, MissingOrDamagedCloudFileIsEmpty)
{
    gaming.cloudDelete(twitchFileName);
    uint8_t found[TWITCH_FOUND_SLOTS];
    std::memset(found, 0xEE, sizeof found);
    EXPECT_EQ(loadTwitchFile(found), 0);
    EXPECT_EQ(found[0] | found[31], 0);

    // An upper-case closing tag makes this file damaged even though its flags are complete.
    std::vector<uint8_t> bad = friendsFile("TWCH", 0, 32, "TWCH");
    ASSERT_TRUE(gaming.cloudWrite(twitchFileName, bad.data(), int(bad.size()), 0));
    std::memset(found, 0xEE, sizeof found);
    EXPECT_EQ(loadTwitchFile(found), 0);
    // Slots 0 and 3 are flags a good read of this file would have set.
    EXPECT_EQ(found[0] | found[3], 0);
}

} // namespace
