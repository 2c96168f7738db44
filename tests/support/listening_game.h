#pragma once
// The real game listening for friends, in a child process: the headless game (title screen, troll
// link answering) with the local Steam client, its frames paced like a game held to the display's
// rate (or unpaced), measuring per frame the game's own Steam callback pump and the whole frame,
// and over the stretch the CPU of the client's peer door thread (where connections are taken and
// strangers' hellos answered) and of the whole process. A program that uses it has its Steam
// callbacks clocked (tests/support/callback_clock.h).

#include "bench/support/cpu_clock.h"
#include "engine/platform/timer.h"
#include "game/core/game.h"
#include "game/ui/options_menu.h"
#include "steamworks/friends_store.h"
#include "steamworks/peer_door.h"
#include "steamworks/steam_api.h"
#include "tests/support/callback_clock.h"
#include "tests/support/child_process.h"
#include "tests/support/headless_game.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

// What the game saw over one measured stretch.
struct ListeningFigures {
    long frames = 0;
    double seconds = 0;
    // The pump and whole frames (the pump in them) by the wall clock: how long the frame waited.
    double callbackSeconds = 0, callbackMax = 0;
    double workSeconds = 0;
    // CPU: the main thread's in the pump and in whole frames, the peer door thread's (-1 when it
    // was not found), every thread's of the process.
    double callbackCpuSeconds = 0, frameCpuSeconds = 0, doorCpuSeconds = -1, processCpuSeconds = 0;

    double framesPerSecond() const { return seconds > 0 ? double(frames) / seconds : 0; }
    double callbackMs() const { return perFrameMs(callbackSeconds); }
    double workMs() const { return perFrameMs(workSeconds); }
    double callbackCpuMs() const { return perFrameMs(callbackCpuSeconds); }
    double frameCpuMs() const { return perFrameMs(frameCpuSeconds); }
    // CPU milliseconds a second.
    double doorCpuMsPerSecond() const { return doorCpuSeconds < 0 ? -1 : perSecondMs(doorCpuSeconds); }
    double processCpuMsPerSecond() const { return perSecondMs(processCpuSeconds); }

private:
    double perFrameMs(double total) const { return frames ? 1000 * total / double(frames) : 0; }
    double perSecondMs(double total) const { return seconds > 0 ? 1000 * total / seconds : 0; }
};

// The game's process: reports 'r' once it listens; 'm' starts a measured stretch, 'r' reports its
// figures, 'q' stops the game. Its one argument is the frame period in microseconds (0: unpaced).
LUMA_CHILD(listeningGame)
{
    using Clock = std::chrono::steady_clock;
    auto since = [](Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); };
    const std::chrono::microseconds period(child.integer(0));
    if (!startHeadlessEngine().empty())
        return 1;
    game.init();
    optionsMenu.reset();  // past the language page of a first start
    child.report('r');
    ListeningFigures figures;
    Clock::time_point measuring = Clock::now(), next = Clock::now();
    // The door thread starts with the client's first pump: looked for as each stretch starts.
    pid_t door = 0;
    double doorFrom = -1, processFrom = benchclock::processCpuSeconds();
    for (;;) {
        const Clock::time_point start = Clock::now();
        const double cpuStart = benchclock::threadCpuSeconds();
        const double pumped = steamCallbackSeconds(), pumpedCpu = steamCallbackCpuSeconds();
        headlessFrameWithKeys({});
        figures.frames++;
        figures.callbackSeconds += steamCallbackSeconds() - pumped;
        figures.callbackCpuSeconds += steamCallbackCpuSeconds() - pumpedCpu;
        figures.callbackMax = std::max(figures.callbackMax, takeLongestSteamCallback());
        figures.workSeconds += since(start);
        figures.frameCpuSeconds += benchclock::threadCpuSeconds() - cpuStart;
        if (const char command = child.poll()) {
            if (command == 'q')
                break;
            if (command == 'm') {
                figures = ListeningFigures{};
                takeLongestSteamCallback();
                measuring = Clock::now();
                door = benchclock::threadNamed(steamlocal::PeerDoor::kThreadName);
                doorFrom = benchclock::threadCpuSeconds(door);
                processFrom = benchclock::processCpuSeconds();
            } else if (command == 'r') {
                figures.seconds = since(measuring);
                const double doorNow = benchclock::threadCpuSeconds(door);
                figures.doorCpuSeconds = doorNow < 0 || doorFrom < 0 ? -1 : doorNow - doorFrom;
                figures.processCpuSeconds = benchclock::processCpuSeconds() - processFrom;
                child.report(figures);
            }
        }
        if (period.count() > 0) {
            // Held to the display's rate: a late frame starts the next at once.
            next += period;
            if (next < Clock::now())
                next = Clock::now();
            std::this_thread::sleep_until(next);
        }
    }
    stopHeadlessGame();
    return 0;
}

class ListeningGame {
public:
    // Starts the game as user and waits until it listens; period 0 runs frames back to back.
    bool start(const std::string& root, const std::string& user, std::chrono::microseconds period)
    {
        if (!process_.start(listeningGame, {steamUser(user)}, {period.count()}) ||
            !process_.expect('r', "the listening game " + user + " to start"))
            return false;
        const steamlocal::Presence presence = steamlocal::readPresence(root, user);
        port_ = presence.port;
        return presence.running && port_ != 0;
    }
    uint16_t port() const { return port_; }
    pid_t pid() const { return process_.pid(); }
    // Starts a measured stretch; figures() ends it.
    void measure() { process_.send('m'); }
    bool figures(ListeningFigures& out)
    {
        return process_.send('r') && process_.receive(out, "the listening game's figures");
    }
    // The game's exit code: 0 when it stopped cleanly.
    int finish() { return process_.finish(); }

private:
    Child process_;
    uint16_t port_ = 0;
};
