// Start-up pieces that need no window: the zoom fit, web addresses, and the checks on the image
// banks that start-up relies on, with the game folder's real banks.
#include "engine/render/gl_recorder.h"
#include "engine/render/image_bank.h"
#include "engine/steam/gaming.h"
#include "game/app/friends_off_texts_table.h"
#include "game/app/startup.h"
#include "game/core/actions.h"
#include "game/core/app_globals.h"
#include "game/core/image_banks.h"
#include "game/core/interface_texts.h"
#include "game/core/settings.h"
#include "game/core/sprite_recorder.h"
#include "game/ui/title_menu.h"
#include "game/world/tileset.h"
#include "game_test_support.h"
#include "tests/support/held_port.h"
#include "tests/support/recording_window.h"
#include "tests/support/wrapped_text.h"

#include "steamworks/disk_files.h"
#include "steamworks/profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(Startup, ZoomFitsTheWorkArea)
{
    // Frame and caption of 30 lines on a work area of 1,040: zoom 5 needs 1,122, zoom 4 830.
    EXPECT_EQ(fitZoom(8, 10, 20, 1040), 4);
    EXPECT_EQ(fitZoom(6, 10, 20, 1040), 4);
    EXPECT_EQ(fitZoom(3, 10, 20, 1040), 3);
    EXPECT_EQ(fitZoom(8, 0, 0, 1200), 5);
    EXPECT_EQ(fitZoom(8, 0, 0, 100), 1);  // never below 1
}

TEST(Startup, OnlyCheckedWebAddressesOpen)
{
    for (const char* url : {"", "file:///etc/passwd", "javascript:alert(1)", "-x https://a"}) {
        pendingUrl = url;
        EXPECT_EQ(openPendingUrl(), 0) << url;
        EXPECT_EQ(pendingUrl, nullptr);
    }
    EXPECT_EQ(openPendingUrl(), 0);
}

// Another program on the port the Steam client listens on: the game starts all the same, with
// friends off, and the player learns which port and why on the title.
TEST(Startup, APortHeldByAnotherProgramLeavesFriendsOffAndTheGameOn)
{
    SteamAPI_Shutdown();
    HeldLoopbackPort held;
    ASSERT_NE(held.port(), 0);
    const std::string port = std::to_string(held.port());

    steamlocal::Profile profile;
    std::string error;
    ASSERT_TRUE(steamlocal::openProfile(steamlocal::steamRoot(), steamlocal::steamUserName(), profile, error)) << error;
    const std::string usual = profile.listen;
    profile.listen = "127.0.0.1:" + port;
    ASSERT_TRUE(steamlocal::saveProfile(profile, error)) << error;
    installThrowingFatalHook();
    titleMenu.clearNotice();
    EXPECT_EQ(fatalTextOf([] { startSteam(); }), "<no fatal error>");
    const std::string reason = SteamAPI_FriendsOffReason();
    const std::string notice = titleMenu.notice;
    // The saves go on: the cloud takes a file.
    EXPECT_TRUE(SteamRemoteStorage() && SteamRemoteStorage()->FileWrite("friends-off.tmp", "x", 1));
    if (SteamRemoteStorage())
        SteamRemoteStorage()->FileDelete("friends-off.tmp");
    SteamAPI_Shutdown();
    profile.listen = usual;
    ASSERT_TRUE(steamlocal::saveProfile(profile, error)) << error;
    held.release();

    EXPECT_NE(reason.find("address 127.0.0.1 port " + port + ": another program holds that port"), std::string::npos)
        << reason;
    // In the font's capitals, wrapped into lines of the half-size font.
    EXPECT_TRUE(showsFirst(notice, "FRIENDS ARE OFF: CANNOT LISTEN")) << notice;
    EXPECT_TRUE(shows(notice, "ANOTHER PROGRAM HOLDS THAT PORT")) << notice;
    size_t lineStart = 0;
    for (size_t i = 0; i <= notice.size(); i++)
        if (i == notice.size() || notice[i] == '\r') {
            EXPECT_LE(i - lineStart, 62u) << notice;
            lineStart = i + 1;
        }
    titleMenu.clearNotice();
    EXPECT_EQ(fatalTextOf([] { startSteam(); }), "<no fatal error>") << "starts once the port is free";
    EXPECT_STREQ(SteamAPI_FriendsOffReason(), "");
    EXPECT_EQ(titleMenu.notice[0], 0) << "nothing to say";
}

// A damaged profile: the game starts all the same, friends off, tells the player which file and
// how to get it back, and leaves the file as it was.
TEST(Startup, ADamagedProfileLeavesFriendsOffAndTheFileAsItWas)
{
    SteamAPI_Shutdown();
    steamlocal::Profile profile;
    std::string error;
    ASSERT_TRUE(steamlocal::openProfile(steamlocal::steamRoot(), steamlocal::steamUserName(), profile, error)) << error;
    const std::string path = profile.folder + "/profile";
    ASSERT_TRUE(steamlocal::writeFileAtomic(path, "account=zzz\n"));
    installThrowingFatalHook();
    titleMenu.clearNotice();
    EXPECT_EQ(fatalTextOf([] { startSteam(); }), "<no fatal error>");
    const std::string reason = SteamAPI_FriendsOffReason();
    const std::string notice = titleMenu.notice;
    EXPECT_TRUE(SteamRemoteStorage() && SteamRemoteStorage()->FileWrite("friends-off.tmp", "x", 1)) << "saves go on";
    if (SteamRemoteStorage())
        SteamRemoteStorage()->FileDelete("friends-off.tmp");
    SteamAPI_Shutdown();
    std::string text;
    EXPECT_TRUE(steamlocal::readWholeFile(path, text));
    EXPECT_EQ(text, "account=zzz\n");
    std::string done;
    ASSERT_TRUE(steamlocal::repairUser(steamlocal::steamRoot(), profile.name, done, error)) << error;

    EXPECT_NE(reason.find("damaged profile " + path), std::string::npos) << reason;
    EXPECT_TRUE(showsFirst(notice, "FRIENDS ARE OFF: DAMAGED PROFILE")) << notice;
    EXPECT_TRUE(shows(notice, "STEAMCTL USER REPAIR")) << notice;
    titleMenu.clearNotice();
    EXPECT_EQ(fatalTextOf([] { startSteam(); }), "<no fatal error>") << "starts once repaired";
    EXPECT_STREQ(SteamAPI_FriendsOffReason(), "");
    EXPECT_EQ(titleMenu.notice[0], 0);
}

// The notice as the player reads it: its words in order, wherever its lines were wrapped.
std::string unwrapped(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\r')
            out += c;
    return out;
}

// A text of the friends-off table in a language, each "@1".."@3" the field in the font's capitals.
std::string friendsOffWords(int row, int lang, const std::vector<std::string>& fields)
{
    std::string out;
    for (const char* t = friendsOffTextTable[row * LANGUAGES + lang]; *t; t++) {
        const int field = t[0] == '@' ? t[1] - '1' : -1;
        if (field < 0 || field >= int(fields.size())) {
            out += *t;
            continue;
        }
        for (char c : fields[size_t(field)])
            out += c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        t++;
    }
    return out;
}

// Each reason the Steam client gives for friends off, made for real on the user's files and said by
// a real start of the client: the title's notice says it in the player's language, whichever he
// chooses after the notice was made, with what the client names (an address, a port, a file, the
// user) as it stands, and for a damaged identity file how to get it back.
TEST(Startup, FriendsOffIsSaidInThePlayersLanguage)
{
    constexpr int ROW_FRIENDS_OFF = 126;
    // The rows of friends_off_texts.txt after the reasons: the two ways to get a file back.
    constexpr int NO_REPAIR = -1, REPAIR_FROM_COPY = 11, REPAIR_FROM_BACKUP = 12;
    SteamAPI_Shutdown();
    steamlocal::Profile profile;
    std::string error;
    ASSERT_TRUE(steamlocal::openProfile(steamlocal::steamRoot(), steamlocal::steamUserName(), profile, error)) << error;
    const std::string folder = profile.folder, keysPath = folder + "/keys", profilePath = folder + "/profile";
    // The four identity files as they are, put back after each case.
    std::map<std::string, std::string> identity;
    for (const char* name : {"profile", "profile.copy", "keys", "keys.copy"})
        ASSERT_TRUE(steamlocal::readWholeFile(folder + "/" + name, identity[name])) << name;
    HeldLoopbackPort held;
    ASSERT_NE(held.port(), 0);
    auto listenOn = [&](const std::string& address) {
        steamlocal::Profile changed = profile;
        changed.listen = address;
        ASSERT_TRUE(steamlocal::saveProfile(changed, error)) << error;
    };

    const struct Case {
        const char* what;
        std::function<void()> makeReason;
        ESteamFriendsOff kind;
        std::vector<std::string> fields;
        int repairRow;
    } cases[] = {
        {"port held by another program", [&] { listenOn(held.address()); }, k_ESteamFriendsOffPortTaken,
         {"127.0.0.1", std::to_string(held.port())}, NO_REPAIR},
        {"bad listening address", [&] { listenOn("300.1.1.1:5"); }, k_ESteamFriendsOffBadListenAddress,
         {"300.1.1.1:5"}, NO_REPAIR},
        {"bad account id, the copy sound",
         [&] { ASSERT_TRUE(steamlocal::writeFileAtomic(profilePath, "account=zzz\n")); },
         k_ESteamFriendsOffProfileBadAccount, {profilePath, "zzz"}, REPAIR_FROM_COPY},
        {"key pair missing, the copy sound", [&] { std::filesystem::remove(keysPath); },
         k_ESteamFriendsOffKeysMissing, {keysPath}, REPAIR_FROM_COPY},
        {"key pair and its copy damaged",
         [&] {
             ASSERT_TRUE(steamlocal::writeFileAtomic(keysPath, "public=zz\n", 0600));
             ASSERT_TRUE(steamlocal::writeFileAtomic(keysPath + ".copy", "public=zz\n", 0600));
         },
         k_ESteamFriendsOffKeysDamaged, {keysPath}, REPAIR_FROM_BACKUP},
        {"all four identity files gone beside the user's saves",
         [&] {
             std::filesystem::create_directories(folder + "/cloud/saves");
             ASSERT_TRUE(steamlocal::writeFileAtomic(folder + "/cloud/saves/kept.sav", "x"));
             for (const auto& entry : identity)
                 std::filesystem::remove(folder + "/" + entry.first);
         },
         k_ESteamFriendsOffIdentityLost, {folder, profile.name}, NO_REPAIR},
    };
    installThrowingFatalHook();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.makeReason();
        language = 0;
        titleMenu.clearNotice();
        EXPECT_EQ(fatalTextOf([] { startSteam(); }), "<no fatal error>");
        EXPECT_EQ(SteamAPI_FriendsOff().kind, c.kind) << SteamAPI_FriendsOffReason();
        SteamAPI_Shutdown();
        for (const auto& [name, bytes] : identity)
            ASSERT_TRUE(steamlocal::writeFileAtomic(folder + "/" + name, bytes, name.rfind("keys", 0) == 0 ? 0600 : 0644));

        const std::string english = titleMenu.noticeText();
        for (int lang = 0; lang < LANGUAGES; lang++) {
            SCOPED_TRACE(lang);
            language = lang;
            const std::string notice = titleMenu.noticeText();
            std::string words = std::string(interfaceTextIn(ROW_FRIENDS_OFF, lang)) +
                                friendsOffWords(c.kind - k_ESteamFriendsOffPortTaken, lang, c.fields);
            if (c.repairRow != NO_REPAIR)
                words += friendsOffWords(c.repairRow, lang, {profile.name});
            EXPECT_EQ(unwrapped(notice), unwrapped(words)) << notice;
            if (lang != 0) {
                EXPECT_NE(unwrapped(notice), unwrapped(english)) << "said in English";
            }
            size_t lineStart = 0;
            for (size_t i = 0; i <= notice.size(); i++)
                if (i == notice.size() || notice[i] == '\r') {
                    EXPECT_LE(i - lineStart, 62u) << notice;
                    lineStart = i + 1;
                }
        }
    }
    language = 0;
    titleMenu.clearNotice();
    EXPECT_EQ(fatalTextOf([] { startSteam(); }), "<no fatal error>") << "starts with its files back";
    EXPECT_STREQ(SteamAPI_FriendsOffReason(), "");
    EXPECT_EQ(SteamAPI_FriendsOff().kind, k_ESteamFriendsOn);
}

TEST(Startup, SettingsTravelThroughTheSteamCloud)
{
    ASSERT_TRUE(SteamAPI_Init()) << SteamAPI_LastInitError();
    gaming.cloudDelete(settingsFileName);
    language = 3;
    EXPECT_EQ(config.load(), 0);  // no file: defaults, and the language is left alone
    EXPECT_EQ(language, 3);

    zoom = 5;
    musicVolume = 6;
    keys[ACTION_FIRE] = 'Z';
    config.save();
    language = 0;
    musicVolume = 10;
    keys[ACTION_FIRE] = 32;
    zoomRequest = 0;
    EXPECT_EQ(config.load(), 1);
    EXPECT_EQ(language, 3);
    EXPECT_EQ(zoomRequest, 5);
    EXPECT_EQ(musicVolume, 6);
    EXPECT_EQ(keys[ACTION_FIRE], 'Z');

    gaming.cloudDelete(settingsFileName);
    config.reset();
    language = 0;
    zoom = 4;
    zoomRequest = 0;
    musicVolume = 10;
    gaming.shutdown();
}

// A folder that looks like the game folder, where single bank files can be replaced.
class BankChecksTest : public ::testing::Test {
protected:
    fs::path gameDir, folder;

    void SetUp() override
    {
        const char* dir = std::getenv("LUMA_GAME_DIR");
        ASSERT_NE(dir, nullptr);
        gameDir = dir;
        folder = fs::current_path() / "banks";
        fs::remove_all(folder);
        fs::create_directories(folder / "image");
        for (const auto& entry : fs::directory_iterator(gameDir / "image"))
            fs::create_symlink(entry.path(), folder / "image" / entry.path().filename());
        ASSERT_EQ(chdir(folder.c_str()), 0);
        recordOnPlainWindow();
    }
    void TearDown() override
    {
        freeImageBanks();
        ASSERT_EQ(chdir(".."), 0);
        setGlBackend(nullptr);
        setFatalErrorHook(nullptr);
    }
    // Replaces a bank by another one of the game folder.
    void replace(const char* bank, const char* by)
    {
        fs::remove(folder / "image" / bank);
        if (by)
            fs::create_symlink(gameDir / "image" / by, folder / "image" / bank);
    }
};

TEST_F(BankChecksTest, MissingOrMisshapenBanksNameTheirFile)
{
    struct Case {
        const char* bank;
        const char* by;
        const char* message;
    } cases[] = {
        {"tapa.idb", nullptr, "image bank image/tapa.idb: cannot be read"},
        {"characters.idb", "twitch.idb", "image bank image/characters.idb: needs four 256 x 256 RGBA textures"},
        {"fire.idb", "tapa.idb", "image bank image/fire.idb: needs an RGBA first texture 256 pixels wide and at "
                                 "least 48 high"},
        {"back_custom.idb", "leaderboard1.idb", "image bank image/back_custom.idb: needs at least 7 images"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bank);
        replace(c.bank, c.by);
        EXPECT_EQ(fatalTextOf([] { loadImageBanks(); }), c.message);
        freeImageBanks();
        replace(c.bank, c.bank);
    }
    EXPECT_EQ(fatalTextOf([] { loadImageBanks(); }), "<no fatal error>");
}

// Every whole-texture upload, by GL name, so that what a texture's place holds can be read back.
struct Uploaded {
    int width = 0, bytesPerPixel = 0;
    std::vector<unsigned char> pixels;
};
std::map<unsigned, Uploaded> uploadedTextures;
const GlBackend* capturedBackend = nullptr;
void capturingUpload(unsigned name, int width, int height, int bytesPerPixel, const void* pixels)
{
    capturedBackend->uploadTexture(name, width, height, bytesPerPixel, pixels);
    const auto* p = static_cast<const unsigned char*>(pixels);
    uploadedTextures[name] = {width, bytesPerPixel,
                              std::vector<unsigned char>(p, p + size_t(width) * size_t(height) * size_t(bytesPerPixel))};
}

// The first bytes of a texture's top-left texel as last uploaded (in its page when it has one).
const unsigned char* uploadedTexel(const t_texture& t)
{
    const auto found = uploadedTextures.find(t.glName);
    if (found == uploadedTextures.end())
        return nullptr;
    const Uploaded& u = found->second;
    const size_t at = t.inAtlas ? (size_t(t.pageY) * size_t(u.width) + size_t(t.pageX)) * size_t(u.bytesPerPixel) : 0;
    return at < u.pixels.size() ? u.pixels.data() + at : nullptr;
}

TEST_F(BankChecksTest, NewWindowKeepsEditedPictures)
{
    loadImageBanks();
    t_idb* before[RECORDER_MAX_IDBS];
    const int count = spriteRecorder.idbCount;
    std::copy(spriteRecorder.idbs, spriteRecorder.idbs + count, before);

    // An edited tileset and hero skin live only in the kept pixels.
    unsigned char* tile = bankCustomBackground.textures.list[0].pixels;
    const unsigned char marker[4] = {1, 2, 3, 4};
    std::memcpy(tile, marker, 4);
    bankCharacters.textures.list[0].pixels[0] = 77;

    resetGlRecording();
    capturedBackend = &glBackend();
    GlBackend capturing = *capturedBackend;
    capturing.uploadTexture = capturingUpload;
    uploadedTextures.clear();
    setGlBackend(&capturing);
    reuploadImageBanks();
    setGlBackend(capturedBackend);
    EXPECT_EQ(std::memcmp(bankCustomBackground.textures.list[0].pixels, marker, 4), 0);
    EXPECT_EQ(bankCharacters.textures.list[0].pixels[0], 77);
    // The uploads carry the edited pixels, where each texture is drawn from.
    const unsigned char* tileShown = uploadedTexel(bankCustomBackground.textures.list[0]);
    ASSERT_NE(tileShown, nullptr);
    EXPECT_EQ(std::memcmp(tileShown, marker, 4), 0);
    const unsigned char* heroShown = uploadedTexel(bankCharacters.textures.list[0]);
    ASSERT_NE(heroShown, nullptr);
    EXPECT_EQ(heroShown[0], 77);
    // Every texture of every bank got a texture of the new context: uploaded now, or (the comic's,
    // still packed) named now and uploaded when first drawn.
    for (int b = 0; b < idbRegistry.count; b++)
        for (int t = 0; t < idbRegistry.banks[b]->textures.count; t++) {
            const t_texture& texture = idbRegistry.banks[b]->textures.list[t];
            if (texture.packedPixels)
                EXPECT_NE(texture.glName, 0u) << idbRegistry.names[b] << " texture " << t;
            else
                EXPECT_NE(uploadedTexel(texture), nullptr) << idbRegistry.names[b] << " texture " << t;
        }
    // The display-list stream numbers the banks as before.
    ASSERT_EQ(spriteRecorder.idbCount, count);
    for (int i = 0; i < count; i++)
        EXPECT_EQ(spriteRecorder.idbs[i], before[i]) << i;
    EXPECT_NE(bankMisc.images.count, 0);
}

TEST_F(BankChecksTest, ClearingTheTilesetGivesBackTheShippedPicture)
{
    loadGameImages();
    const t_texture& texture = bankCustomBackground.textures.list[0];
    const size_t bytes = size_t(texture.width) * texture.height * 4;
    ASSERT_EQ(bytes, size_t(256 * 256 * 4));
    std::vector<unsigned char> shipped(texture.pixels, texture.pixels + bytes);
    ASSERT_NE(std::count(shipped.begin(), shipped.end(), 0), std::ptrdiff_t(bytes)) << "shipped picture is empty";

    // Paint over the wall, then clear: the editor's starting point is the shipped picture, not
    // a transparent one.
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
            customTileset.setPixel(x, y, 0, 0);
    customTileset.clear();
    EXPECT_EQ(std::memcmp(texture.pixels, shipped.data(), bytes), 0);
}

} // namespace
