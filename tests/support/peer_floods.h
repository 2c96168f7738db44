#pragma once
// Friends and strangers of a listening game, for the tests and the benchmark that measure what
// they cost it. Friends are processes on the real Steam client library, speaking the troll link's
// packets on channel 0: an honest watcher asking for screens as the troll screen does, a friend
// asking for screens far faster, a friend logging in. A hostile friend floods a channel over raw
// connections of his own, proving who he is with the real handshake. Strangers are
// a thread of raw connections that say hello (a real first handshake message, made by the client's
// own session code in a stranger's name) and say it again on a new connection once answered,
// closed, or left waiting.

#include "game/troll/troll_packet.h"
#include "steamworks/peer_session.h"
#include "steamworks/steam_api.h"
#include "tests/support/child_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace peerfloods {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// The troll screen asks again this long after a request that got no screen.
constexpr Seconds kWatchRetry{4.0};
// A watching friend's game handles the network once a frame, at a common display's rate.
constexpr std::chrono::microseconds kWatcherFrame{16667};
// A channel the game never reads.
constexpr uint8_t kUnreadChannel = 5;

inline std::vector<unsigned char> trollPacket(t_trollPacketKind kind, const void* payload = nullptr, int length = 0)
{
    std::vector<unsigned char> out(size_t(TROLL_HEADER_BYTES + length));
    buildTrollPacket(int(kind), payload, length, out.data(), int(out.size()));
    return out;
}

inline bool sendTo(CSteamID to, const std::vector<unsigned char>& packet, int channel = 0)
{
    return SteamNetworking()->SendP2PPacket(to, packet.data(), uint32_t(packet.size()), k_EP2PSendReliable, channel);
}

// Reads every waiting packet on channel 0; returns how many were screens from the game.
inline int drainScreens(CSteamID game, std::vector<unsigned char>& buffer)
{
    int screens = 0;
    uint32_t size = 0;
    CSteamID from;
    while (SteamNetworking()->ReadP2PPacket(buffer.data(), uint32_t(buffer.size()), &size, &from, 0))
        if (from == game && size >= uint32_t(TROLL_HEADER_BYTES) && buffer[3] == uint8_t(t_trollPacketKind::SCREEN))
            screens++;
    return screens;
}

// What a watcher saw over a stretch: the screens it got and its own frames. A watcher asks for one
// screen at a time, so it gets one a frame at best; a watcher the machine starves makes fewer
// frames, and so gets fewer screens, whatever the game does.
struct WatchCount {
    long screens = 0, frames = 0;
};

// The share of the screens a watcher could have had that it got, over a stretch in which the game
// made gameFrames frames. It asks for one screen at a time, so it gets one a frame of its own at
// best, and a game that takes friends' packets in turn answers it within two of its own frames:
// whatever the machine gives each process, this share tells how well the game served it.
inline double servedShare(long gameFrames, const WatchCount& seen)
{
    const double best = std::min(double(seen.frames), double(gameFrames) / 2);
    return best > 0 ? double(seen.screens) / best : 0;
}

// An honest watcher of the game (argument: its Steam id), as the troll screen is: once a frame it
// reads what came, and asks for the next screen in the frame a screen arrived (or after 4 s of
// none). Reports 'r' after its first screen; 'm' starts counting, 'r' reports the WatchCount.
LUMA_CHILD(watchScreens)
{
    const CSteamID game(uint64_t(child.integer(0)));
    if (!SteamAPI_Init())
        return 1;
    const std::vector<unsigned char> request = trollPacket(t_trollPacketKind::WATCH_REQUEST);
    std::vector<unsigned char> buffer(TROLL_MAX_PACKET);
    bool waiting = false, ready = false;
    WatchCount count;
    Clock::time_point asked, frame = Clock::now();
    for (;;) {
        frame += kWatcherFrame;
        std::this_thread::sleep_until(frame);
        count.frames++;
        SteamAPI_RunCallbacks();
        if (const int got = drainScreens(game, buffer)) {
            count.screens += got;
            waiting = false;
            if (!ready)
                child.report('r');
            ready = true;
        }
        if (!waiting || Clock::now() - asked > kWatchRetry) {
            waiting = sendTo(game, request);
            asked = Clock::now();
        }
        const char command = child.poll();
        if (command == 'q')
            break;
        if (command == 'm')
            count = WatchCount();
        if (command == 'r')
            child.report(count);
    }
    SteamAPI_Shutdown();
    return 0;
}

// A friend who asks the game (arguments: its Steam id, requests a second) for screens at that rate
// whatever comes back (and reads what does). Reports 'r' after its first screen; 'r' reports the
// requests sent (long).
LUMA_CHILD(askForScreens)
{
    const CSteamID game(uint64_t(child.integer(0)));
    const double perSecond = child.real(1);
    if (!SteamAPI_Init())
        return 1;
    const std::vector<unsigned char> request = trollPacket(t_trollPacketKind::WATCH_REQUEST);
    std::vector<unsigned char> buffer(TROLL_MAX_PACKET);
    bool ready = false;
    long sent = 0;
    const Clock::time_point start = Clock::now();
    for (;;) {
        SteamAPI_RunCallbacks();
        if (drainScreens(game, buffer) && !ready) {
            child.report('r');
            ready = true;
        }
        while (double(sent) < Seconds(Clock::now() - start).count() * perSecond && sendTo(game, request))
            sent++;
        const char command = child.poll();
        if (command == 'q')
            break;
        if (command == 'r')
            child.report(sent);
        usleep(300);
    }
    SteamAPI_Shutdown();
    return 0;
}

// A friend starting his game and watching (arguments: the game's Steam id, a deadline in seconds):
// 0 once a screen came within the deadline, else 1.
LUMA_CHILD(logInAndWatch)
{
    const CSteamID game(uint64_t(child.integer(0)));
    const Seconds deadline(child.real(1));
    if (!SteamAPI_Init())
        return 2;
    const std::vector<unsigned char> request = trollPacket(t_trollPacketKind::WATCH_REQUEST);
    std::vector<unsigned char> buffer(TROLL_MAX_PACKET);
    const Clock::time_point start = Clock::now();
    Clock::time_point asked = start - std::chrono::hours(1);
    int result = 1;
    while (Clock::now() - start < deadline) {
        SteamAPI_RunCallbacks();
        if (drainScreens(game, buffer)) {
            result = 0;
            break;
        }
        if (Clock::now() - asked > kWatchRetry && sendTo(game, request))
            asked = Clock::now();
        usleep(500);
    }
    SteamAPI_Shutdown();
    return result;
}

// Lets this process hold as many sockets as it may (strangers hold thousands).
inline void raiseOpenFileLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// 127.0.0.first to 127.0.0.last: every one of them reaches loopback.
inline std::vector<uint32_t> loopbackAddresses(int first, int last)
{
    std::vector<uint32_t> out;
    for (int i = first; i <= last; i++)
        out.push_back(htonl(0x7f000000u | uint32_t(i)));
    return out;
}

// First handshake messages in a stranger's name to the game's user, each with fresh keys.
inline std::vector<std::string> strangerHellos(CSteamID stranger, const steamlocal::KeyPair& keys, CSteamID target,
                                               int count)
{
    std::vector<std::string> out;
    for (int i = 0; i < count; i++) {
        steamlocal::PeerSession session(stranger, keys, k_lumaAppId, [](CSteamID, unsigned char*) { return false; });
        session.startInitiator(target);
        out.push_back(session.outgoing());
    }
    return out;
}

// Strangers keeping `connections` connections open to the game, spread over the given source
// addresses, each saying hello at once; a connection answered, closed, or unanswered for
// `patience` is dropped at once (a reset, so that no port lingers) and a new one says hello.
class StrangerFlood {
public:
    struct Counts {
        long hellos = 0, answered = 0, closedByGame = 0;
    };
    StrangerFlood() = default;
    StrangerFlood(const StrangerFlood&) = delete;
    StrangerFlood& operator=(const StrangerFlood&) = delete;
    ~StrangerFlood() { stop(); }

    void start(uint16_t port, std::vector<uint32_t> addresses, size_t connections, std::vector<std::string> hellos,
               Seconds patience = Seconds(0.2))
    {
        stop();
        running_ = true;
        thread_ = std::thread([=, this] { run(port, addresses, connections, hellos, patience); });
    }
    void stop()
    {
        running_ = false;
        if (thread_.joinable())
            thread_.join();
    }
    Counts counts() const { return Counts{hellos_.load(), answered_.load(), closedByGame_.load()}; }

private:
    struct Stranger {
        int fd = -1;
        uint32_t address = 0;
        bool said = false;
        Clock::time_point opened;
    };

    static void hangUp(Stranger& s)
    {
        if (s.fd < 0)
            return;
        linger reset{1, 0};
        setsockopt(s.fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        ::close(s.fd);
        s.fd = -1;
    }
    static void open(Stranger& s, uint16_t port)
    {
        s.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        s.said = false;
        s.opened = Clock::now();
        if (s.fd < 0)
            return;
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = s.address;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(s.fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
            (connect(s.fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS))
            hangUp(s);
    }

    void run(uint16_t port, const std::vector<uint32_t>& addresses, size_t connections,
             const std::vector<std::string>& hellos, Seconds patience)
    {
        std::vector<Stranger> strangers(connections);
        for (size_t i = 0; i < connections; i++)
            strangers[i].address = addresses[i % addresses.size()];
        std::vector<pollfd> fds(connections);
        size_t nextHello = 0;
        char scratch[4096];
        while (running_) {
            for (size_t i = 0; i < connections; i++) {
                Stranger& s = strangers[i];
                if (s.fd < 0)
                    open(s, port);
                fds[i] = pollfd{s.fd, short(s.said ? POLLIN : POLLOUT), 0};
            }
            ::poll(fds.data(), fds.size(), 5);
            const Clock::time_point now = Clock::now();
            for (size_t i = 0; i < connections; i++) {
                Stranger& s = strangers[i];
                const short ev = fds[i].revents;
                if (s.fd < 0)
                    continue;
                if (ev & (POLLERR | POLLHUP)) {
                    closedByGame_++;
                    hangUp(s);
                } else if (!s.said && (ev & POLLOUT)) {
                    const std::string& hello = hellos[nextHello++ % hellos.size()];
                    if (send(s.fd, hello.data(), hello.size(), MSG_NOSIGNAL) == ssize_t(hello.size())) {
                        s.said = true;
                        s.opened = now;
                        hellos_++;
                    } else {
                        hangUp(s);
                    }
                } else if (s.said && (ev & POLLIN)) {
                    const ssize_t n = recv(s.fd, scratch, sizeof scratch, 0);
                    if (n > 0)
                        answered_++;
                    else
                        closedByGame_++;
                    hangUp(s);
                } else if (now - s.opened > patience) {
                    hangUp(s);
                }
            }
        }
        for (Stranger& s : strangers)
            hangUp(s);
    }

    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<long> hellos_{0}, answered_{0}, closedByGame_{0};
};

// A friend flooding the game with small packets as fast as his sockets take them, on the channel
// set last; nothing while the channel is negative. He opens `connections` connections, each proven
// with his keys and each a new game of his (as restarting his game over and over would make them):
// the game closes the older ones as each newer hello arrives, and the flood runs on what is left.
class FriendFlood {
public:
    FriendFlood() = default;
    FriendFlood(const FriendFlood&) = delete;
    FriendFlood& operator=(const FriendFlood&) = delete;
    ~FriendFlood() { stop(); }

    // False when a connection could not finish its handshake.
    bool start(uint16_t port, CSteamID self, const steamlocal::KeyPair& keys, CSteamID game,
               const unsigned char* gameKey, size_t connections)
    {
        std::vector<unsigned char> key(gameKey, gameKey + crypto_sign_PUBLICKEYBYTES);
        for (size_t i = 0; i < connections; i++) {
            Link link;
            link.session = std::make_unique<steamlocal::PeerSession>(
                self, keys, k_lumaAppId, [game, key](CSteamID who, unsigned char* pk) {
                    if (who != game)
                        return false;
                    std::memcpy(pk, key.data(), key.size());
                    return true;
                });
            if (!handshake(port, game, link))
                return false;
            links_.push_back(std::move(link));
        }
        running_ = true;
        thread_ = std::thread([this] { run(); });
        return true;
    }
    void flood(int channel) { channel_ = channel; }
    long sent() const { return sent_; }
    void stop()
    {
        running_ = false;
        if (thread_.joinable())
            thread_.join();
        for (Link& l : links_)
            if (l.fd >= 0)
                ::close(l.fd);
        links_.clear();
    }

private:
    struct Link {
        int fd = -1;
        std::unique_ptr<steamlocal::PeerSession> session;
    };
    static bool handshake(uint16_t port, CSteamID game, Link& link)
    {
        link.fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        timeval patience{10, 0};
        setsockopt(link.fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        if (connect(link.fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
            return false;
        link.session->startInitiator(game);
        std::deque<steamlocal::ReceivedPacket> ignored;
        unsigned char buffer[4096];
        while (!link.session->established()) {
            std::string& out = link.session->outgoing();
            if (!out.empty() && send(link.fd, out.data(), out.size(), MSG_NOSIGNAL) != ssize_t(out.size()))
                return false;
            out.clear();
            const ssize_t n = recv(link.fd, buffer, sizeof buffer, 0);
            if (n <= 0 || !link.session->receive(buffer, size_t(n), ignored))
                return false;
        }
        std::string& out = link.session->outgoing();
        const bool finished = send(link.fd, out.data(), out.size(), MSG_NOSIGNAL) == ssize_t(out.size());
        out.clear();
        fcntl(link.fd, F_SETFL, O_NONBLOCK);
        return finished;
    }
    void run()
    {
        char text[TROLL_MESSAGE_BYTES] = "FLOOD";
        const std::vector<unsigned char> message = trollPacket(t_trollPacketKind::MESSAGE, text, TROLL_MESSAGE_BYTES);
        std::vector<pollfd> fds(links_.size());
        std::vector<size_t> done(links_.size(), 0);
        char scratch[65536];
        while (running_) {
            const int channel = channel_;
            for (size_t i = 0; i < links_.size(); i++)
                fds[i] = pollfd{links_[i].fd, short(POLLIN | (channel >= 0 ? POLLOUT : 0)), 0};
            ::poll(fds.data(), fds.size(), 10);
            for (size_t i = 0; i < links_.size(); i++) {
                if (links_[i].fd < 0)
                    continue;
                if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                    ssize_t n;
                    while ((n = recv(links_[i].fd, scratch, sizeof scratch, 0)) > 0) {
                    }
                    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                        // Closed by the game: left alone rather than polled for ever.
                        ::close(links_[i].fd);
                        links_[i].fd = -1;
                        continue;
                    }
                }
                if (channel < 0 || !(fds[i].revents & POLLOUT))
                    continue;
                std::string& out = links_[i].session->outgoing();
                if (done[i] == out.size()) {
                    out.clear();
                    done[i] = 0;
                    for (int k = 0; k < 256; k++)
                        links_[i].session->seal(uint8_t(channel), message.data(), message.size());
                    sent_ += 256;
                }
                const ssize_t n = send(links_[i].fd, out.data() + done[i], out.size() - done[i], MSG_NOSIGNAL);
                if (n > 0)
                    done[i] += size_t(n);
            }
        }
    }

    std::vector<Link> links_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<int> channel_{-1};
    std::atomic<long> sent_{0};
};

} // namespace peerfloods
