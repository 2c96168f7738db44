// The settings file across its four versions, damaged files and the troll-message swap.
#include "engine/files/file.h"
#include "game/core/app_globals.h"
#include "game/core/settings.h"
#include "game_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The bindings config.reset writes to the first ten key slots; the checks compare against them
// wherever a file version lacks a field.
const int kDefaultKeys[10] = {39, 37, 38, 40, 38, 32, 67, 88, 83, 76};
const int kDefaultPad[13] = {1, 0, 2, 3, 22, 24, 23, 25, 12, 13, 22, 23, 16};

// Every default is in range and differs from SetUp's values, so a passing check shows the value
// came from the file; closing replaces the end tag to damage the file.
struct FileSpec {
    int version;
    int language = 2, zoomByte = 3, full = 1, music = 7, sfx = 5, filterByte = 1, timer = 1;
    int loadFromPad = 0;
    const char* closing = "CNFG";
};

// Writes tag, version and seven setting bytes, then n key codes (100 + i) and n pad buttons (i),
// with n 4 in version 0 and 16 later; eight 16-byte messages follow from version 2, the
// load-from-pad byte from version 3, then the closing tag.
Bytes settingsFile(const FileSpec& f)
{
    Bytes b;
    b.tag("CNFG").i32(f.version);
    b.u8(f.language).u8(f.zoomByte).u8(f.full).u8(f.music).u8(f.sfx).u8(f.filterByte).u8(f.timer);
    const int n = f.version == 0 ? 4 : 16;
    for (int i = 0; i < n; i++)
        b.i32(100 + i);
    for (int i = 0; i < n; i++)
        b.i32(i);
    if (f.version >= 2)
        for (int m = 0; m < 8; m++) {
            char text[16] = {};
            std::snprintf(text, sizeof text, "MSG %d", m);
            b.raw(text, 16);
        }
    if (f.version >= 3)
        b.u8(f.loadFromPad);
    b.tag(f.closing);
    return b;
}

class SettingsTest : public ::testing::Test {
protected:
    // Globals start at values no written file holds, so each check tells whether a value was read,
    // reset or kept.
    void SetUp() override
    {
        language = 0;
        fullScreen = 0;
        musicVolume = sfxVolume = 10;
        filter = 2;
        zoom = 4;
        zoomRequest = 0;
        std::memset(keys, 0, sizeof keys);
        std::memset(padButtons, 0, sizeof padButtons);
    }
    int load(const Bytes& bytes) { return config.readBlock(bytes.b.data(), int(bytes.b.size())); }
};

TEST_F(SettingsTest, ResetWritesTheDefaultBindingsAndMessages)
{
    keys[12] = 99;
    config.reset();
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(keys[i], kDefaultKeys[i]) << i;
    for (int i = 0; i < 13; i++)
        EXPECT_EQ(padButtons[i], kDefaultPad[i]) << i;
    EXPECT_EQ(keys[12], 99);  // bound to no action: kept
    EXPECT_STREQ(trollMessages[0], "HA,HA!");
    EXPECT_STREQ(trollMessages[7], "BOO!");
    EXPECT_EQ(config.loadFromPad, 1);
    EXPECT_EQ(config.showTimer, 0);
}

TEST_F(SettingsTest, EachVersionReadsItsOwnFields)
{
    struct Case {
        int version;
        int boundKeysFromFile;
        bool messagesFromFile;
        int loadFromPad;
    } cases[] = {{0, 4, false, 1}, {1, 16, false, 1}, {2, 16, true, 1}, {3, 16, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        FileSpec spec{c.version};
        ASSERT_EQ(load(settingsFile(spec)), 1);
        EXPECT_EQ(language, 2);
        // The file's zoom byte becomes zoomRequest, not zoom.
        EXPECT_EQ(zoomRequest, 3);
        EXPECT_EQ(fullScreen, 1);
        EXPECT_EQ(musicVolume, 7);
        EXPECT_EQ(sfxVolume, 5);
        EXPECT_EQ(filter, 1);
        EXPECT_EQ(config.showTimer, 1);
        for (int i = 0; i < 10; i++) {
            // Key codes 100 + i are in range and come from the file when the version holds them.
            const int want = i < c.boundKeysFromFile ? 100 + i : kDefaultKeys[i];
            EXPECT_EQ(keys[i], want) << i;
            EXPECT_EQ(padButtons[i], i < c.boundKeysFromFile ? i : kDefaultPad[i]) << i;
        }
        EXPECT_STREQ(trollMessages[3], c.messagesFromFile ? "MSG 3" : "ARGH!");
        EXPECT_EQ(config.loadFromPad, c.loadFromPad);
    }
}

TEST_F(SettingsTest, SaveWritesVersionThreeWithTheZoomInUse)
{
    config.reset();
    language = 3;
    zoom = 3;
    zoomRequest = 5;  // pending, not yet applied
    keys[5] = 90;
    std::strcpy(trollMessages[2], "GG");
    config.loadFromPad = 0;

    tv_file file;
    ASSERT_TRUE(file.openForWrite(nullptr, 1024));
    config.writeTo(file);
    const int size = file.size();
    Bytes saved;
    saved.raw(file.start, size_t(size));
    file.close();
    EXPECT_EQ(size, SETTINGS_FILE_SIZE_V3);
    // Byte 9 follows the 4-byte tag, the 4-byte version and the language byte at 8; it holds zoom
    // 3, not the pending 5.
    EXPECT_EQ(saved.b[9], 3);  // the zoom byte: the zoom in use

    keys[5] = 0;
    language = 0;
    std::strcpy(trollMessages[2], "X");
    ASSERT_EQ(load(saved), 1);
    EXPECT_EQ(language, 3);
    EXPECT_EQ(zoomRequest, 3);
    EXPECT_EQ(keys[5], 90);
    EXPECT_STREQ(trollMessages[2], "GG");
    EXPECT_EQ(config.loadFromPad, 0);
}

TEST_F(SettingsTest, WrongClosingTagKeepsTheScreenValuesAndResetsTheRest)
{
    FileSpec spec{3};
    spec.closing = "cnfg";
    // Fields read before the bad tag (language, volumes, filter) stay; bindings, messages,
    // showTimer and loadFromPad go back to their defaults.
    EXPECT_EQ(load(settingsFile(spec)), 0);
    EXPECT_EQ(language, 2);
    EXPECT_EQ(musicVolume, 7);
    EXPECT_EQ(filter, 1);
    EXPECT_EQ(keys[0], kDefaultKeys[0]);
    EXPECT_STREQ(trollMessages[3], "ARGH!");
    EXPECT_EQ(config.showTimer, 0);
    EXPECT_EQ(config.loadFromPad, 1);
}

TEST_F(SettingsTest, MissingOrForeignFileGivesDefaults)
{
    EXPECT_EQ(config.readBlock(nullptr, 0), 0);
    Bytes other;
    // A foreign tag stops the read at once: SetUp's language and zoomRequest stay, and the
    // bindings get their defaults, 38 in slot 4.
    other.tag("LUMA").i32(3).u8(4);
    EXPECT_EQ(load(other), 0);
    EXPECT_EQ(language, 0);
    EXPECT_EQ(zoomRequest, 0);
    EXPECT_EQ(keys[4], 38);
}

TEST_F(SettingsTest, DamagedValuesAreBroughtIntoRange)
{
    // Every value out of range: signed bytes below zero, a version-1 file with wild bindings.
    Bytes b;
    b.tag("CNFG").i32(3);
    // Clamped as the checks below show: language 0x85 to 0, zoom 0x7F to MAX_ZOOM, full-screen 9
    // to 1, music 0xFF to 0, sfx 40 to 10, filter 7 to 2.
    b.u8(0x85).u8(0x7F).u8(9).u8(0xFF).u8(40).u8(7).u8(1);
    for (int i = 0; i < 16; i++)
        b.i32(i % 2 ? -7 : 4000);
    for (int i = 0; i < 16; i++)
        b.i32(i % 2 ? -1 : 77);
    for (int m = 0; m < 8; m++) {
        char text[16];
        std::memset(text, 'Z', sizeof text);  // no terminator
        b.raw(text, 16);
    }
    b.u8(1).tag("CNFG");
    ASSERT_EQ(load(b), 1);
    EXPECT_EQ(language, 0);
    EXPECT_EQ(zoomRequest, MAX_ZOOM);
    EXPECT_EQ(fullScreen, 1);
    EXPECT_EQ(musicVolume, 0);
    EXPECT_EQ(sfxVolume, 10);
    EXPECT_EQ(filter, 2);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(keys[i], i % 2 ? 0 : 255) << i;
        EXPECT_EQ(padButtons[i], i % 2 ? 0 : 31) << i;
    }
    // Each unterminated message is cut to 15 characters.
    for (auto& message : trollMessages)
        EXPECT_EQ(std::strlen(message), 15u);
}

TEST_F(SettingsTest, TruncatedFileIsTreatedAsDamaged)
{
    Bytes full = settingsFile(FileSpec{3});
    // The cuts fall inside the version, inside the setting bytes, inside the pad buttons and
    // inside the closing tag.
    for (size_t cut : {size_t(6), size_t(12), size_t(100), full.b.size() - 1}) {
        SCOPED_TRACE(cut);
        Bytes part;
        part.raw(full.b.data(), cut);
        EXPECT_EQ(load(part), 0);
        EXPECT_EQ(keys[0], kDefaultKeys[0]);
        // Language may be read before the cut, so only its range is checked.
        EXPECT_GE(language, 0);
        EXPECT_LE(language, 4);
    }
}

TEST_F(SettingsTest, TwitchModeSwapsOnlyUntouchedEnglishMessages)
{
    config.reset();
    std::strcpy(trollMessages[1], "MY OWN");
    // Swapping replaces only messages still at their English defaults, so hand-edited slot 1 is
    // kept; passing 0 restores the defaults.
    config.applyTwitchModeMessages(1);
    EXPECT_STREQ(trollMessages[0], "YOU JERK!");
    EXPECT_STREQ(trollMessages[1], "MY OWN");
    EXPECT_STREQ(trollMessages[7], "PRAISE THE SUN");
    config.applyTwitchModeMessages(0);
    EXPECT_STREQ(trollMessages[0], "HA,HA!");
    EXPECT_STREQ(trollMessages[7], "BOO!");

    language = 1;
    config.applyTwitchModeMessages(1);
    EXPECT_STREQ(trollMessages[0], "HA,HA!");
}

} // namespace

#include "game/core/persona_name.h"

namespace {

// Letters are raised to capitals, underscores become spaces, each byte outside the font becomes a
// space (two non-ASCII bytes give two spaces) and names are cut to 15 characters.
TEST(PersonaName, FilteredToTheFont)
{
    struct Case {
        const char* name;
        const char* shown;
    } cases[] = {
        {"jo_\xC3\xA9!", "JO   !"},
        {"Max (2).-,:?@", "MAX (2).-,:?@"},
        {"a_very_long_persona_name", "A VERY LONG PER"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char out[16];
        filterPersonaName(c.name, out);
        EXPECT_STREQ(out, c.shown) << c.name;
    }
}

} // namespace
