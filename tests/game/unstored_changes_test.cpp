// Achievements and settings that cannot be stored, in the real game (headless, on the local Steam
// client, this test's thread as the game's): a store that fails is said once on screen and in
// log_initGame.txt and tried again until it is stored; one that waits for another program's lock is
// not a failure; and QUIT on the title names what is still not stored, in the player's language,
// before a second QUIT ends the game without it.
#include "engine/files/log.h"
#include "engine/platform/input.h"
#include "engine/steam/gaming.h"
#include "game/actors/achievements.h"
#include "game/app/storage_watch.h"
#include "game/core/app_globals.h"
#include "game/core/game.h"
#include "game/core/interface_texts.h"
#include "game/core/menu_widgets.h"
#include "game/core/settings.h"
#include "game/core/text.h"
#include "game/core/unstored_changes.h"
#include "game/ui/options_menu.h"
#include "game/ui/title_menu.h"
#include "game/ui/twitch_friends.h"
#include "steamworks/disk_files.h"
#include "steamworks/profile.h"
#include "tests/support/held_lock.h"
#include "tests/support/cloud_bytes.h"
#include "tests/support/headless_game.h"
#include "tests/support/recorded_text.h"
#include "tests/support/wrapped_text.h"
#include "tests/support/sync_gate.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr int VK_ENTER = 13, VK_DOWN_KEY = 40;

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        n++;
    return n;
}

// What textAt reads back where the game drew these text bytes (its glyphs, whatever the language).
std::string drawnAs(const std::string& gameText)
{
    std::string out;
    for (unsigned char b : gameText)
        out += b == ' ' ? ' ' : char(glyphImage(b) + 32);
    return out;
}

// The title's notice, line by line.
std::string titleNotice()
{
    std::string lines;
    for (int y = 4; y < 60; y += 8) {
        const std::string line = textAt(4, float(y), 4);
        if (line.empty())
            break;
        lines += (lines.empty() ? "" : "\n") + line;
    }
    return lines;
}

class UnstoredChangesTest : public ::testing::Test {
protected:
    // A game folder of its own, so that its log is this test's alone.
    static void SetUpTestSuite()
    {
        const fs::path shipped = std::getenv("LUMA_GAME_DIR");
        const fs::path folder = fs::current_path() / "game";
        fs::remove_all(folder);
        fs::create_directories(folder / "data");
        for (const char* item : {"image", "sound", "icon.ico"})
            fs::create_symlink(shipped / item, folder / item);
        for (const char* item : {"map.dat", "speedrun.txt", "map_test.map"})
            fs::create_symlink(shipped / "data" / item, folder / "data" / item);
        setenv("LUMA_GAME_DIR", folder.c_str(), 1);
    }

    void SetUp() override
    {
        ASSERT_EQ(startHeadlessEngine(), "");
        userFolder = steamlocal::userFolder(steamlocal::steamRoot(), steamlocal::steamUserName());
        statsFolder = userFolder + "/stats";
        cloudFolder = userFolder + "/cloud/" + std::to_string(k_lumaAppId);
        steamlocal::removeTree(statsFolder);
        // Settings of an earlier start, so that the title comes up rather than the language page.
        language = 0;
        config.reset();
        config.save();
        ASSERT_EQ(config.unsaved, 0);
        logInitGame.release();
        fs::remove(fs::path(std::getenv("LUMA_GAME_DIR")) / "log_initGame.txt");
        titleMenu = t_titleMenu{};
        optionsMenu.reset();
        game.init();
        frame();
        ASSERT_EQ(game.screen, SCREEN_TITLE);
    }
    void TearDown() override
    {
        steamlocal::removeTree(statsFolder);
        if (fs::is_regular_file(cloudFolder))  // a file put in the folder's place
            fs::remove(cloudFolder);
        language = 0;
        stopHeadlessGame();
    }

    std::string log() const { return readFile(fs::path(std::getenv("LUMA_GAME_DIR")) / "log_initGame.txt"); }

    void frame(std::initializer_list<int> cells = {})
    {
        inputState = t_inputState{};
        for (int c : cells)
            inputState.held[c] = inputState.pressed[c] = 1;
        runHeadlessFrame();
    }
    // Frames until done() holds, in real time too: the Steam client tries a failed store again
    // after a pause of its own. False after a deadline meant for a hang.
    bool framesUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    // QUIT on the title, as a player chooses it.
    void chooseQuit()
    {
        for (int guard = 0; menuList.ids[menuList.cursor] != TITLE_QUIT && guard < MENU_MAX_ENTRIES; guard++)
            frame({KEY_DOWN, KEY_VK_BASE + VK_DOWN_KEY});
        frame({KEY_RETURN, KEY_VK_BASE + VK_ENTER});
        for (int i = 0; i < 10; i++)
            frame();
    }
    // A folder the client writes into, made unusable: a plain file in its place.
    static void breakFolder(const std::string& folder)
    {
        steamlocal::removeTree(folder);
        ASSERT_TRUE(steamlocal::writeFileAtomic(folder, "not a folder"));
    }

    std::string userFolder, statsFolder, cloudFolder;
};

} // namespace

TEST_F(UnstoredChangesTest, AnAchievementWaitingForAnotherProgramIsNamedAtQuitInEveryLanguage)
{
    Process holder;
    ASSERT_TRUE(holdLock(holder, userFolder + "/files.lock"));
    achievements.unlock(ACHIEVEMENT_ALL_TWITCHERS);
    // The Steam client's writer finds the files held, off the frame.
    ASSERT_TRUE(framesUntil([] { return unstoredChanges() != 0; }));
    EXPECT_EQ(unstoredChanges(), UNSTORED_ACHIEVEMENTS);
    EXPECT_EQ(titleNotice(), "") << "waiting for another program is no failure";
    EXPECT_EQ(log().find("achievements"), std::string::npos) << log();

    const std::string holderWords = "THE FILES OF " + std::string(steamlocal::steamUserName()) + ", HELD BY PID " +
                                    std::to_string(holder.pid()) + " (SLEEP)";
    for (int lang = 0; lang < LANGUAGES; lang++) {
        SCOPED_TRACE("language " + std::to_string(lang));
        language = lang;
        titleMenu.quitWarned = 0;
        chooseQuit();
        EXPECT_EQ(quitRequested, 0);
        std::string upper = holderWords;
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        const std::string notice = titleNotice();
        EXPECT_TRUE(showsExactly(notice, drawnAs(std::string(interfaceText(ROW_ACHIEVEMENTS_NOT_STORED)) + " (" +
                                                 upper + ") " + interfaceText(ROW_QUIT_AGAIN))))
            << notice;
    }
    // A second QUIT ends the game without them, and says so at the end.
    chooseQuit();
    EXPECT_EQ(quitRequested, 1);
    quitRequested = 0;
    reportUnstoredAtExit(0);
    EXPECT_EQ(count(log(), "the game ended before its achievements could be stored (the files of"), 1u) << log();

    // Once the holder lets go, the achievement is stored, and QUIT quits at once.
    holder.kill();
    ASSERT_TRUE(framesUntil([] { return unstoredChanges() == 0; }));
    language = 0;
    titleMenu.quitWarned = 0;
    chooseQuit();
    EXPECT_EQ(quitRequested, 1);
    quitRequested = 0;
    EXPECT_NE(readFile(statsFolder + "/" + std::to_string(k_lumaAppId)).find("=1\n"), std::string::npos);
}

TEST_F(UnstoredChangesTest, AnAchievementThatCannotBeStoredIsSaidOnceAndStoredAfterAll)
{
    breakFolder(statsFolder);
    achievements.unlock(ACHIEVEMENT_ALL_TWITCHERS);
    ASSERT_TRUE(framesUntil([] { return gaming.statsStoreFailed != 0; }));
    frame();
    // The client's reason follows, in capitals (a path longer than a line is cut where it must be).
    const std::string notice = titleNotice();
    EXPECT_TRUE(showsFirst(notice, drawnAs(std::string(interfaceText(ROW_ACHIEVEMENTS_NOT_STORED)) + " (CANNOT WRITE /")))
        << notice;
    EXPECT_TRUE(showsLast(notice, " (NOT A DIRECTORY))")) << notice;
    // Tried again and again while it still fails: said once.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    framesUntil([&] { return std::chrono::steady_clock::now() > until; });
    EXPECT_EQ(count(log(), "achievements could not be stored (cannot write " + statsFolder), 1u) << log();
    EXPECT_NE(log().find("(Not a directory)); the game keeps trying\r\n"), std::string::npos) << log();

    steamlocal::removeFile(statsFolder);
    ASSERT_TRUE(framesUntil([] { return unstoredChanges() == 0; })) << gaming.unstoredAchievements();
    EXPECT_EQ(gaming.statsStoreFailed, 0);
    frame();
    EXPECT_EQ(count(log(), "achievements stored after all\r\n"), 1u) << log();
    EXPECT_EQ(readFile(statsFolder + "/" + std::to_string(k_lumaAppId)).find("=1\n") != std::string::npos, true);
}

// The achievement on its way to a slow disk when the player chooses QUIT: the title waits for it,
// its frames running, and quits once it is stored, saying nothing; the end of the program waits for
// one likewise.
TEST_F(UnstoredChangesTest, QuitWaitsForAnAchievementOnItsWayToTheDisk)
{
    const std::string statsFile = statsFolder + "/" + std::to_string(k_lumaAppId);
    {
        SyncGate gate(statsFile);
        achievements.unlock(ACHIEVEMENT_ALL_TWITCHERS);
        ASSERT_TRUE(gate.waitUntilHeld());
        chooseQuit();
        for (int i = 0; i < 10; i++)
            frame();
        EXPECT_EQ(gate.held(), 1) << "frames ran while the achievement was being written";
        EXPECT_EQ(quitRequested, 0) << "not before it is stored";
        EXPECT_EQ(titleNotice(), "") << "being written is not unstored";
        gate.open();
        ASSERT_TRUE(framesUntil([] { return quitRequested != 0; }));
        quitRequested = 0;
        EXPECT_EQ(titleNotice(), "");
        EXPECT_NE(readFile(statsFile).find("=1\n"), std::string::npos);
    }
    {
        SyncGate gate(statsFile);
        achievements.unlock(ACHIEVEMENT_ALL_TWITCHERS - 1);  // another one
        ASSERT_TRUE(gate.waitUntilHeld());
        // The disk lets it through a moment after the game began to end.
        std::thread disk([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            gate.open();
        });
        reportUnstoredAtExit(0);
        disk.join();
        EXPECT_EQ(log().find("the game ended before"), std::string::npos) << log();
        EXPECT_EQ(count(readFile(statsFile), "=1\n"), 2u) << readFile(statsFile);
    }
}

// A stats file that cannot be read, a named pipe in its place: the title says what it is, and the
// game goes on without waiting for a writer of the pipe.
TEST_F(UnstoredChangesTest, AStatsFileThatIsNoFileIsSaidForWhatItIs)
{
    fs::create_directories(statsFolder);
    const std::string statsFile = statsFolder + "/" + std::to_string(k_lumaAppId);
    ASSERT_EQ(mkfifo(statsFile.c_str(), 0600), 0);
    achievements.unlock(ACHIEVEMENT_ALL_TWITCHERS);
    ASSERT_TRUE(framesUntil([] { return gaming.statsStoreFailed != 0; }));
    frame();
    // The path, longer than a line, is cut where it must be; the words after it are whole.
    const std::string notice = titleNotice();
    EXPECT_TRUE(showsFirst(notice, drawnAs(std::string(interfaceText(ROW_ACHIEVEMENTS_NOT_STORED)) + " (/"))) << notice;
    EXPECT_TRUE(showsLast(notice, "/" + std::to_string(k_lumaAppId) + " IS A NAMED PIPE, NOT A FILE)")) << notice;
    EXPECT_NE(log().find("achievements could not be stored (" + statsFile + " is a named pipe, not a file); "),
              std::string::npos)
        << log();
    EXPECT_TRUE(fs::is_fifo(statsFile)) << "left as it is";
}

// The options menu saves the settings as the player leaves it; on another screen than the title, the
// line is at the foot of the screen for a few seconds.
TEST_F(UnstoredChangesTest, SettingsThatCannotBeSavedAreSaidOnceAndSavedAgain)
{
    for (int onTitle : {1, 0}) {
        SCOPED_TRACE(onTitle ? "on the title" : "in the Twitch friends' gallery");
        if (!onTitle)
            twitchFriends.open();
        breakFolder(cloudFolder);
        musicVolume = 3;
        config.save();
        EXPECT_EQ(config.unsaved, 1);
        frame();
        const std::string line = drawnAs(interfaceText(ROW_SETTINGS_NOT_SAVED));
        if (onTitle) {
            EXPECT_EQ(titleNotice(), line + " (NOT A DIRECTORY)");
        } else {
            EXPECT_EQ(textAt(8, 176, 4), line);
        }
        // Frame time passes: tried again every two seconds, said once.
        for (int i = 0; i < 160; i++)
            frame();
        EXPECT_EQ(config.unsaved, 1);
        if (!onTitle) {
            EXPECT_EQ(textAt(8, 176, 4), "") << "the line lasts a few seconds";
        }
        EXPECT_EQ(count(log(), "settings file config_lumabrook.bin could not be saved (Not a directory); the game "
                               "tries again\r\n"),
                  onTitle ? 1u : 2u)
            << log();
        if (onTitle) {
            chooseQuit();
            EXPECT_EQ(quitRequested, 0);
            EXPECT_EQ(titleNotice(), line + "\n" + drawnAs(interfaceText(ROW_QUIT_AGAIN))) << titleNotice();
        }

        fs::remove(cloudFolder);
        fs::create_directories(cloudFolder);
        for (int i = 0; i < 60; i++)
            frame();
        EXPECT_EQ(config.unsaved, 0);
        EXPECT_EQ(count(log(), "settings file config_lumabrook.bin saved after all\r\n"), onTitle ? 1u : 2u) << log();
        musicVolume = 10;
        t_config read;
        ASSERT_EQ(read.load(), 1);
        EXPECT_EQ(musicVolume, 3) << "the settings of the last save";
        musicVolume = 10;
    }
}
