// The real program started with a Steam setting it cannot use: its start-up error says first which
// setting and why, then the usual words, and ends the program with nothing made. No display: the
// message box's text goes to stderr alone.
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The start-up error's own words, as the game has always said them.
constexpr char kUsualWords[] = "Cannot connect with Steam. This may happen after a new version of this game is "
                               "installed. Try to exit from the Steam Client, wait 20 seconds, and restart it again.";

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every path under folder, to tell that nothing was made there.
std::vector<std::string> treeOf(const fs::path& folder)
{
    std::vector<std::string> paths;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
        paths.push_back(entry.path().string());
    return paths;
}

class StartupErrors : public ::testing::Test {
protected:
    fs::path here, program;

    void SetUp() override
    {
        const char* gameDir = std::getenv("LUMA_GAME_DIR");
        ASSERT_NE(gameDir, nullptr);
        here = fs::current_path() / "startup-errors";
        fs::remove_all(here);
        fs::create_directories(here / "game");
        // A program of its own, so that its logs (written beside it) stay here.
        program = here / "game" / "lumabrook";
        std::error_code linked;
        fs::create_hard_link(fs::path(gameDir) / "lumabrook", program, linked);
        if (linked)
            fs::copy_file(fs::path(gameDir) / "lumabrook", program);
        std::ofstream(here / "a-file") << "not a folder";
    }
    void TearDown() override { fs::remove_all(here); }

    // Starts the program without a display and expects it to end on its start-up error, the cause
    // first, then the usual words, with nothing made beside it.
    void expectStartupError(Environment environment, const std::string& cause)
    {
        const auto before = treeOf(here);
        environment.push_back("DISPLAY");
        const std::string errors = (here / "stderr.txt").string();
        Process game;
        ASSERT_TRUE(game.start({.program = program.string(), .environment = environment, .errors = errors}));
        EXPECT_EQ(game.wait("the game to end on its start-up error"), 255);
        EXPECT_EQ(readFile(errors), "App error: " + cause + "\n\n" + kUsualWords + "\n");
        fs::remove(errors);
        const std::string log = readFile(here / "game" / "log_initGame.txt");
        EXPECT_NE(log.find("starting Steam API"), std::string::npos) << log;
        fs::remove(here / "game" / "log_initGame.txt");
        fs::remove(here / "game" / "log_params.txt");
        EXPECT_EQ(treeOf(here), before) << "made something";
    }
};

// Runs a shell command line to its end; true when it succeeded.
bool shell(const std::string& command)
{
    std::string output;
    return runCapturingOutput({.program = "/bin/sh", .args = {"-c", command + " 2>&1"}}, output, command) == 0;
}

TEST_F(StartupErrors, TheSettingAndWhyComeFirstThenTheUsualWords)
{
    const std::string file = (here / "a-file").string();
    const std::string root = (here / "steam").string();
    struct Case {
        Environment environment;
        std::string cause;
    } cases[] = {
        {{"LUMA_STEAM_ROOT=" + root, "LUMA_STEAM_USER=bad/name"},
         "The Steam user \"bad/name\", set by LUMA_STEAM_USER, cannot be used: a user name is 1 to 32 of A-Z a-z 0-9 "
         ". _ -, not starting with . or -"},
        {{"LUMA_STEAM_ROOT=" + root, "LUMA_STEAM_USER=.hidden\x01\xc3\xa9"},
         "The Steam user \".hidden\\x01\\xc3\\xa9\", set by LUMA_STEAM_USER, cannot be used: a user name is 1 to 32 "
         "of A-Z a-z 0-9 . _ -, not starting with . or -"},
        {{"LUMA_STEAM_ROOT=" + file, "LUMA_STEAM_USER=alice"},
         "The Steam root \"" + file + "\", set by LUMA_STEAM_ROOT, cannot be used: cannot make " + file +
             "/users (Not a directory)"},
        {{"LUMA_STEAM_ROOT=" + file + "/steam", "LUMA_STEAM_USER=alice"},
         "The Steam root \"" + file + "/steam\", set by LUMA_STEAM_ROOT, cannot be used: cannot make " + file +
             "/steam/users (Not a directory)"},
        {{"LUMA_STEAM_ROOT", "XDG_DATA_HOME=" + file, "LUMA_STEAM_USER=alice"},
         "The Steam root \"" + file + "/luma-steam\", made from XDG_DATA_HOME, cannot be used: cannot make " + file +
             "/luma-steam/users (Not a directory)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause);
        expectStartupError(c.environment, c.cause);
    }
}

// A root whose users' folder cannot be written: only root may mount the read-only file system that
// shows it, so the case is skipped elsewhere.
TEST_F(StartupErrors, ARootThatCannotBeWrittenIsToldAsSuch)
{
    const std::string root = (here / "read-only").string();
    fs::create_directories(root);
    if (!shell("mount -t tmpfs -o size=64k tmpfs " + root))
        GTEST_SKIP() << "cannot mount a file system here (not root?): the read-only root is not tested";
    struct Unmount {
        std::string folder;
        ~Unmount() { shell("umount -l " + folder); }
    } unmount{root};
    fs::create_directories(root + "/users/alice");
    ASSERT_TRUE(shell("mount -o remount,ro " + root));
    expectStartupError({"LUMA_STEAM_ROOT=" + root, "LUMA_STEAM_USER=alice"},
                       "The Steam root \"" + root + "\", set by LUMA_STEAM_ROOT, cannot be used: cannot write in " + root +
                           "/users (Read-only file system)");
}

} // namespace
