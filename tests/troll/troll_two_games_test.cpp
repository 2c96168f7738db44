// Two games on one temporary Steam root, as two processes: the troller picks the victim on the
// troll screen (a friend in another game is not listed), watches its recorded screen, fires an
// action into it, sends a message and a hero picture and earns TROLL A FRIEND. Once the victim no
// longer counts the troller as a friend, the troller's packets go nowhere, while another friend
// still gets through.
#include "engine/audio/audio.h"
#include "engine/memory/fatal_test_hook.h"
#include "engine/platform/input.h"
#include "engine/platform/timer.h"
#include "engine/render/gl_recorder.h"
#include "engine/render/sprite_batch.h"
#include "engine/render/viewport.h"
#include "engine/steam/gaming.h"
#include "engine/util/tools.h"
#include "game/core/actions.h"
#include "game/core/app_globals.h"
#include "game/core/bank_pictures.h"
#include "game/core/game.h"
#include "game/core/image_banks.h"
#include "game/core/sprite_recorder.h"
#include "game/troll/troll_link.h"
#include "game/troll/troll_links.h"
#include "game/ui/options_menu.h"
#include "game/ui/title_menu.h"
#include "game/world/map.h"
#include "steamworks/friends_store.h"
#include "tests/steam/steam_test_support.h"
#include "tests/support/headless_game.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace steamtest;

namespace {

bool startGame()
{
    if (!startHeadlessEngine().empty())
        return false;
    game.init();
    optionsMenu.reset();  // past the language page that a first start opens over the title
    return true;
}

// One frame of 40 ms with these key cells newly pressed (and held).
void frame(std::initializer_list<int> cells = {})
{
    headlessFrameWithKeys(cells);
    usleep(1000);
}

// Frames until done() holds; false after a bound for a hung other game, not a slow one.
bool framesUntil(const std::function<bool()>& done)
{
    for (const StallDeadline deadline; !deadline.passed(); frame())
        if (done())
            return true;
    return done();
}

std::vector<unsigned char> messagePacket(const char* text)
{
    std::vector<unsigned char> p = {'L', 'B', 'K', (unsigned char)t_trollPacketKind::MESSAGE};
    p.resize(4 + TROLL_MESSAGE_BYTES, 0);
    std::memcpy(p.data() + 4, text, std::strlen(text));
    return p;
}

struct Spawned {
    int type, x, y, variant;
    std::string killer;
};
std::vector<Spawned> spawned;

// The victim: stays on the title (so that its screen shows something) until a friend's action
// lands, then plays; stops seeing the troller as a friend once its hero was changed and the troller
// has heard so (a friendship that ends sooner may take the troll's report with it); ends a while
// after CAROL's message. Arguments: the root, the log file, the troller's Steam id. Reports 'r' once
// up, 'p' once playing and 'x' once the troller is no friend; 'e' tells it the troller earned the
// achievement.
LUMA_CHILD(victim)
{
    const std::string root = child.arg(0), log = child.arg(1);
    const CSteamID trollerId(uint64_t(child.integer(2)));
    if (!startGame())
        return 1;
    trollLinks.spawnMob = [](int type, int x, int y, int variant, float, float, const char* name) {
        spawned.push_back({type, x, y, variant, std::string(name, strnlen(name, 16))});
        return int(spawned.size()) - 1;
    };
    child.report('r');
    std::vector<std::string> messages;
    bool isPlaying = false, isRemoved = false;
    int after = -1;
    for (int i = 0; i < 40000 && after != 0; i++) {
        frame();
        if (troll.receivedMessageTimer > 0) {
            messages.push_back(troll.receivedMessage);
            troll.receivedMessageTimer = 0;
            if (messages.back() == "CAROL")
                after = 200;
        }
        if (after > 0)
            after--;
        if (!spawned.empty() && !isPlaying) {
            game.screen = SCREEN_PLAY;
            isPlaying = true;
            child.report('p');
        }
        if (customHeroSkin && !isRemoved && child.poll() == 'e') {
            steamlocal::Profile self;
            std::string error;
            if (!steamlocal::loadProfile(root, "victim", self, error) || !steamlocal::removeFriend(self, trollerId))
                return 2;
            isRemoved = true;
            child.report('x');
        }
    }
    std::ostringstream out;
    for (const Spawned& s : spawned)
        out << "spawn " << s.type << " " << s.x << " " << s.y << " " << s.variant << " " << s.killer << "\n";
    for (const std::string& m : messages)
        out << "message " << m << "\n";
    const uint32_t* hero = bankPicture(bankCharacters, 4);
    char pixel[32];
    std::snprintf(pixel, sizeof pixel, "%08x", hero ? hero[1000] : 0u);
    out << "hero " << customHeroSkin << " " << pixel << "\n";
    std::ofstream(log) << out.str();
    stopHeadlessGame();
    return 0;
}

// Carol's game of another title: reports 'r' once her presence shows it, runs until told to quit.
LUMA_CHILD(playAnotherGame)
{
    steamlocal::Profile carol;
    std::string error;
    if (!steamlocal::loadProfile(steamlocal::steamRoot(), "carol", carol, error) || !SteamAPI_Init() ||
        !steamlocal::writePresence(carol, k_lumaAppId + 1, 1))
        return 1;
    child.report('r');
    child.waitFor('q');
    SteamAPI_Shutdown();
    return 0;
}

} // namespace

TEST(TrollTwoGames, WatchTrollAndBeRefusedOnceNoLongerAFriend)
{
    const std::string root = freshRoot("troll");
    steamlocal::Profile trollerProfile, victimProfile, carolProfile;
    std::string error;
    ASSERT_TRUE(steamlocal::openProfile(root, "troller", trollerProfile, error)) << error;
    ASSERT_TRUE(steamlocal::openProfile(root, "victim", victimProfile, error)) << error;
    ASSERT_TRUE(steamlocal::openProfile(root, "carol", carolProfile, error)) << error;
    for (const char* other : {"troller", "carol"}) {
        bool made = false;
        ASSERT_TRUE(steamlocal::addLocalFriend(root, other, "victim", made, error));
        ASSERT_TRUE(steamlocal::addLocalFriend(root, "victim", other, made, error));
        ASSERT_TRUE(made);
    }

    const std::string log = root + "/victim.log";
    Child victimGame;
    ASSERT_TRUE(
        victimGame.start(victim, {steamUser("victim")}, {root, log, trollerProfile.steamId().ConvertToUint64()}));
    ASSERT_TRUE(victimGame.expect('r', "the victim's game to start"));

    // Carol, a friend of the troller too, runs another game meanwhile.
    bool made = false;
    ASSERT_TRUE(steamlocal::addLocalFriend(root, "carol", "troller", made, error));
    ASSERT_TRUE(steamlocal::addLocalFriend(root, "troller", "carol", made, error));
    Child otherGame;
    ASSERT_TRUE(otherGame.start(playAnotherGame, {steamUser("carol")}));
    ASSERT_TRUE(otherGame.expect('r', "carol's game of another title to start"));

    useUser("troller");
    ASSERT_TRUE(startGame());
    // TROLL FRIENDS on the title opens the troll screen, which lists the victim, the only friend
    // playing this game.
    frame();
    frame({KEY_DOWN, KEY_VK_BASE + 40});
    frame({KEY_RETURN, KEY_VK_BASE + 13});
    for (int i = 0; i < 100 && game.screen != SCREEN_TROLL; i++)
        frame();
    ASSERT_EQ(game.screen, SCREEN_TROLL);
    EXPECT_EQ(titleMenu.trollReturnCursor, 1);
    EXPECT_EQ(troll.previousScreen, SCREEN_TITLE);
    frame();
    EXPECT_EQ(otherGame.finish(), 0);
    ASSERT_EQ(troll.friendCount, 1);
    EXPECT_EQ(troll.friendIds[0], victimProfile.steamId().ConvertToUint64());
    EXPECT_STREQ(troll.friendNames[0], "VICTIM");
    frame({KEY_RETURN, KEY_VK_BASE + 13});
    ASSERT_TRUE(framesUntil([] { return troll.state == 11; }));

    // Its title screen arrives as a display list: the cover picture at the origin, at scale 2.
    ASSERT_TRUE(framesUntil([] { return trollScreenLength > 0; }));
    static t_sprite shown[RECORDER_MAX_SPRITES];
    const int count = spriteRecorder.decode(trollScreenBuffer, trollScreenLength, shown, RECORDER_MAX_SPRITES);
    int cover = 0;
    for (int i = 0; i < count; i++)
        cover += shown[i].bank == &bankCover && shown[i].x == 0 && shown[i].y == 0 && shown[i].scaleX == 2;
    // The whole title: cover, menu and texts (records hidden under opaque ones are not sent).
    EXPECT_GT(count, 40);
    EXPECT_EQ(cover, 1);

    // SHOOT HIM STUFF, accept SHOOT HIM, fire at the middle of the screen.
    troll.trollBar = 60;
    frame({KEY_DOWN, KEY_VK_BASE + 40});
    frame({KEY_RETURN, KEY_VK_BASE + 13});
    ASSERT_TRUE(framesUntil([] { return troll.state == 30; }));
    frame({KEY_RETURN, KEY_VK_BASE + 13});
    ASSERT_EQ(troll.state, 31);
    ASSERT_TRUE(framesUntil([] { return trollScreenLength > 0; }));
    frame({KEY_SPACE, KEY_VK_BASE + 32});
    EXPECT_LT(troll.trollBar, 57);
    ASSERT_TRUE(framesUntil([&] { return victimGame.poll() == 'p'; }));

    // A message, then a hero picture that earns the achievement when the victim reports it.
    const std::vector<unsigned char> hello = messagePacket("HELLO");
    ASSERT_TRUE(troll.send(int(t_trollPacketKind::MESSAGE), hello.data() + 4, TROLL_MESSAGE_BYTES));
    uint32_t* hero = bankPicture(bankCharacters, 4);
    ASSERT_NE(hero, nullptr);
    for (int i = 0; i < PICTURE_PIXELS; i++)
        hero[i] = 0x12345678u;
    troll.heroPicked = 1;
    troll.state = 20;
    // Straight after the fill: a frame would first read the victim's hero reply over it.
    troll.updateScreen();
    EXPECT_EQ(troll.state, 10);
    bool unlocked = false;
    ASSERT_TRUE(framesUntil([&] { return SteamUserStats()->GetAchievement("LOGRO_TROLL", &unlocked) && unlocked; }));
    victimGame.send('e');

    // No longer a friend on the victim's side: half a friendship is none on the troller's side
    // either, and the troller's message goes nowhere.
    ASSERT_TRUE(framesUntil([&] { return victimGame.poll() == 'x'; }));
    ASSERT_TRUE(framesUntil(
        [&] { return !SteamFriends()->HasFriend(victimProfile.steamId(), k_EFriendFlagImmediate); }));
    const std::vector<unsigned char> ignored = messagePacket("IGNORED");
    EXPECT_FALSE(troll.send(int(t_trollPacketKind::MESSAGE), ignored.data() + 4, TROLL_MESSAGE_BYTES));
    for (int i = 0; i < 300; i++)
        frame();
    stopHeadlessGame();

    // Carol, still a friend, gets through after it.
    useUser("carol");
    ASSERT_TRUE(SteamAPI_Init());
    const std::vector<unsigned char> carol = messagePacket("CAROL");
    ASSERT_TRUE(SteamNetworking()->SendP2PPacket(victimProfile.steamId(), carol.data(), uint32_t(carol.size()),
                                                 k_EP2PSendReliable, 0));
    ASSERT_TRUE(pumpUntil([&] { return !victimGame.running(); }, 60000)) << "the victim's game never ended";
    SteamAPI_Shutdown();
    EXPECT_EQ(victimGame.wait("the victim's game to end"), 0);

    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "spawn 2 256 24 4 TROLLER\n"
                          "spawn 2 256 192 4 TROLLER\n"
                          "message HELLO\n"
                          "message CAROL\n"
                          "hero 1 12345678\n");
}
