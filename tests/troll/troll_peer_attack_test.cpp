// A real game listening for friends (a second process, its troll link answering), attacked over
// loopback by scripts speaking the handshake and frames: a friend flooding channel 0, a friend
// bursting and hanging up, strangers holding hundreds of plain connections, a stranger saying
// hello in a friend's name. An honest friend's WATCH_REQUEST -> SCREEN round trip is measured
// throughout; the figures are printed.
#include "game/core/game.h"
#include "game/troll/troll_link.h"
#include "game/troll/troll_packet.h"
#include "game/ui/options_menu.h"
#include "steamworks/friends_store.h"
#include "steamworks/peer_network.h"
#include "tests/steam/raw_peer.h"
#include "tests/steam/steam_test_support.h"
#include "tests/support/headless_game.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

using namespace steamtest;
using Clock = std::chrono::steady_clock;

namespace {

// What an honest round trip must stay under while another friend floods, and the time within which
// a friend who bursts and hangs up is gone (and let in anew): bounds for a friend starved or locked
// out, far above what a loaded machine takes (a game answers within two frames, and sees a closed
// connection within one); how long they take is printed.
constexpr double kRoundTripBound = 5.0;
constexpr double kHangUpBound = 30.0;

struct User {
    steamlocal::Profile profile;
    steamlocal::KeyPair keys;
};

std::vector<unsigned char> trollPacket(t_trollPacketKind kind, const void* payload = nullptr, int length = 0)
{
    std::vector<unsigned char> out(size_t(TROLL_HEADER_BYTES + length));
    EXPECT_EQ(buildTrollPacket(int(kind), payload, length, out.data(), int(out.size())), int(out.size()));
    return out;
}

// The game under attack: reports 'r' once up and plays frames at about 60 a second until told to
// quit.
LUMA_CHILD(gameUnderAttack)
{
    if (!startHeadlessEngine().empty())
        return 1;
    game.init();
    optionsMenu.reset();
    child.report('r');
    while (child.poll() != 'q') {
        headlessFrameWithKeys({});
        usleep(16000);
    }
    stopHeadlessGame();
    return 0;
}

struct Attack : ::testing::Test {
    std::string root;
    User victim, alice, carol, mallory;  // alice and carol are the victim's friends, mallory nobody's
    Child game;
    uint16_t port = 0;

    void SetUp() override
    {
        root = freshRoot("trollattack");
        std::string error;
        for (auto [u, name] : {std::pair{&victim, "victim"}, {&alice, "alice"}, {&carol, "carol"}, {&mallory, "mallory"}}) {
            ASSERT_TRUE(steamlocal::openProfile(root, name, u->profile, error)) << error;
            ASSERT_TRUE(steamlocal::loadKeys(u->profile, u->keys, error)) << error;
        }
        for (const char* other : {"alice", "carol"}) {
            bool made = false;
            ASSERT_TRUE(steamlocal::addLocalFriend(root, other, "victim", made, error));
            ASSERT_TRUE(steamlocal::addLocalFriend(root, "victim", other, made, error));
            ASSERT_TRUE(made);
        }
        ASSERT_TRUE(game.start(gameUnderAttack, {steamUser("victim")}));
        ASSERT_TRUE(game.expect('r', "the victim's game to start"));
        steamlocal::Presence p = steamlocal::readPresence(root, "victim");
        ASSERT_TRUE(p.running);
        port = p.port;
    }
    void TearDown() override
    {
        // A game that failed to start has been told already.
        if (game.started()) {
            EXPECT_EQ(game.finish(), 0);
        }
    }
    std::unique_ptr<RawPeer> connect(const User& as, CSteamID claimed = CSteamID())
    {
        return std::make_unique<RawPeer>(port, claimed.IsValid() ? claimed : as.profile.steamId(), as.keys,
                                         victim.profile.steamId(), victim.keys.publicKey);
    }
    // WATCH_REQUEST -> SCREEN in seconds; negative when no screen came (closed, or 10 s of silence).
    double roundTrip(RawPeer& peer)
    {
        const std::vector<unsigned char> request = trollPacket(t_trollPacketKind::WATCH_REQUEST);
        const auto start = Clock::now();
        if (!peer.session->seal(0, request.data(), request.size()))
            return -1;
        peer.flush();
        std::string payload;
        while (peer.nextPacket(0, payload))
            if (payload.size() >= 4 && payload[3] == char(t_trollPacketKind::SCREEN))
                return std::chrono::duration<double>(Clock::now() - start).count();
        return -1;
    }
    // Connects as carol and makes one round trip; the whole time from connect, or negative.
    double carolGetsIn()
    {
        const auto start = Clock::now();
        auto peer = connect(carol);
        if (!peer->handshake() || roundTrip(*peer) < 0)
            return -1;
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
};

struct Figures {
    std::vector<double> values;
    double max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
    double median() const
    {
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
    void print(const char* what) const
    {
        std::printf("%s: %zu round trips, median %.3f s, max %.3f s\n", what, values.size(), median(), max());
    }
};

} // namespace

TEST_F(Attack, AFriendFloodingChannelZeroDelaysOnlyHimself)
{
    auto honest = connect(carol);
    ASSERT_TRUE(honest->handshake());
    Figures quiet;
    for (int i = 0; i < 10; i++) {
        quiet.values.push_back(roundTrip(*honest));
        ASSERT_GE(quiet.values.back(), 0);
    }
    quiet.print("no attack");

    // Alice floods channel 0 with messages, as fast as the game's socket takes them.
    auto flooder = connect(alice);
    ASSERT_TRUE(flooder->handshake());
    char text[TROLL_MESSAGE_BYTES] = "FLOOD";
    const std::vector<unsigned char> message = trollPacket(t_trollPacketKind::MESSAGE, text, TROLL_MESSAGE_BYTES);
    std::atomic<bool> flooding{true};
    std::atomic<long> sent{0};
    std::thread flood([&] {
        while (flooding) {
            for (int i = 0; i < 256; i++)
                flooder->session->seal(0, message.data(), message.size());
            std::string& out = flooder->session->outgoing();
            size_t done = 0;
            while (done < out.size() && flooding) {
                pollfd p{flooder->fd, POLLOUT, 0};
                ::poll(&p, 1, 100);
                ssize_t n = send(flooder->fd, out.data() + done, out.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n < 0 && errno != EAGAIN)
                    return;
                done += size_t(std::max<ssize_t>(n, 0));
            }
            out.clear();
            sent += 256;
        }
    });
    // Until the flood has filled the socket buffers and the game's queue for alice many times over.
    for (int i = 0; i < 3000 && sent < 20000; i++)
        usleep(10000);
    Figures flooded;
    for (int i = 0; i < 30; i++) {
        flooded.values.push_back(roundTrip(*honest));
        ASSERT_GE(flooded.values.back(), 0) << "no screen for carol during the flood";
    }
    flooding = false;
    flood.join();
    flooded.print("alice flooding channel 0");
    std::printf("alice sent %ld packets\n", sent.load());
    EXPECT_GT(sent.load(), 20000);
    EXPECT_LT(flooded.max(), kRoundTripBound);
}

TEST_F(Attack, AFriendWhoBurstsAndHangsUpIsGoneAtOnce)
{
    // Alice takes her whole share of connections, fills each with small packets on channel 0 as
    // far as the sockets take them, and hangs up on all of them.
    char text[TROLL_MESSAGE_BYTES] = "BURST";
    const std::vector<unsigned char> message = trollPacket(t_trollPacketKind::MESSAGE, text, TROLL_MESSAGE_BYTES);
    {
        std::vector<std::unique_ptr<RawPeer>> burst;
        for (size_t i = 0; i < steamlocal::kMaxConnectionsPerPeer; i++) {
            burst.push_back(connect(alice));
            ASSERT_TRUE(burst.back()->handshake());
        }
        size_t bytes = 0;
        for (auto& peer : burst) {
            fcntl(peer->fd, F_SETFL, O_NONBLOCK);
            for (bool full = false; !full;) {
                for (int i = 0; i < 1024; i++)
                    peer->session->seal(0, message.data(), message.size());
                std::string& out = peer->session->outgoing();
                ssize_t n = send(peer->fd, out.data(), out.size(), MSG_NOSIGNAL);
                full = n < ssize_t(out.size());
                bytes += size_t(std::max<ssize_t>(n, 0));
                out.clear();
                if (bytes > (64u << 20))
                    break;
            }
        }
        std::printf("alice burst %zu bytes over %zu connections\n", bytes, burst.size());
    }
    // Her dead connections no longer count: she gets in again, and her new request is answered.
    const auto hungUp = Clock::now();
    double back = -1;
    int attempts = 0;
    for (; back < 0 && attempts < 1000; attempts++) {
        auto again = connect(alice);
        // A screen goes back over the connection the game sent to her last, until it sees that
        // one closed: wait a second only, then try anew.
        timeval second{1, 0};
        setsockopt(again->fd, SOL_SOCKET, SO_RCVTIMEO, &second, sizeof second);
        if (again->handshake() && roundTrip(*again) >= 0)
            back = std::chrono::duration<double>(Clock::now() - hungUp).count();
        else
            usleep(20000);
        if (std::chrono::duration<double>(Clock::now() - hungUp).count() > 60)
            break;
    }
    std::printf("alice in again %.3f s after hanging up, at attempt %d\n", back, attempts);
    ASSERT_GE(back, 0) << "alice never got in again";
    EXPECT_LT(back, kHangUpBound);
    EXPECT_GE(carolGetsIn(), 0);
}

TEST_F(Attack, ThreeHundredStrangerConnectionsLeaveRoomForAFriend)
{
    // Strangers hold 300 plain connections open and open a new one whenever the game closes one.
    std::atomic<bool> holding{true};
    std::atomic<long> reopened{0};
    auto plain = [&] {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        return fd;
    };
    std::vector<int> strangers(300);
    for (int& fd : strangers)
        fd = plain();
    std::thread keeper([&] {
        while (holding) {
            for (int& fd : strangers) {
                char c;
                ssize_t n = recv(fd, &c, 1, MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINPROGRESS && errno != ENOTCONN)) {
                    close(fd);
                    fd = plain();
                    reopened++;
                }
            }
            usleep(2000);
        }
    });
    // Until the game has been closing them for a while.
    for (int i = 0; i < 3000 && reopened < 600; i++)
        usleep(10000);
    Figures times;
    int failed = 0;
    for (int i = 0; i < 20; i++) {
        const double t = carolGetsIn();
        if (t < 0)
            failed++;
        else
            times.values.push_back(t);
    }
    holding = false;
    keeper.join();
    for (int fd : strangers)
        close(fd);
    times.print("carol connecting among 300 stranger connections (connect + handshake + round trip)");
    std::printf("strangers reopened %ld connections\n", reopened.load());
    EXPECT_GT(reopened.load(), 300) << "the game never closed the strangers' connections";
    EXPECT_EQ(failed, 0) << "carol kept out";
}

TEST_F(Attack, StrangersHellosAreClosedWithoutAByteAndAFriendStillGetsIn)
{
    // Mallory says hello in a friend's name and in her own: neither is answered, so she learns
    // nothing, not even whom the game counts as a friend.
    for (CSteamID named : {alice.profile.steamId(), mallory.profile.steamId()}) {
        auto peer = connect(mallory, named);
        peer->flush();
        EXPECT_TRUE(peer->refusedSilently()) << "a hello naming " << named.GetAccountID();
    }
    EXPECT_GE(carolGetsIn(), 0);
}
