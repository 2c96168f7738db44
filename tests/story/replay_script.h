#pragma once
// Input scripts of the story replays: the text format (run-length lines of held keys) and the way
// a script is fed to the real game frame, shared by the replay tests and the route maker.
//
// A line is "<frames> <keys>": the keys held for that many whole frames of 40 ms. Keys are
// letters, "-" for none: R right, L left, U up (also jump), D down, F fire, C extra weapon,
// X items, S save, O load, E enter, B escape. A key held on two lines in a row stays held; a
// "-" frame in between releases it. Text after '#' is a comment.

#include "engine/platform/input.h"
#include "engine/steam/gaming.h"
#include "engine/util/random.h"
#include "engine/util/tools.h"
#include "game/actors/effects.h"
#include "game/actors/mob.h"
#include "game/actors/player.h"
#include "game/core/app_globals.h"
#include "game/core/game.h"
#include "game/core/settings.h"
#include "game/ui/title_menu.h"
#include "tests/support/headless_game.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

struct t_replayStep {
    int frames = 0;
    std::string keys;  // sorted letters, empty for none
};

constexpr const char* kReplayKeyLetters = "RLUDFCXSOEB";

// Parses a script; on a bad line fills error with its number and returns an empty list.
inline std::vector<t_replayStep> parseReplay(const std::string& text, std::string& error)
{
    std::vector<t_replayStep> steps;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        number++;
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream words(line);
        std::string count, keys, extra;
        if (!(words >> count))
            continue;
        t_replayStep step;
        try {
            size_t used = 0;
            step.frames = std::stoi(count, &used);
            if (used != count.size() || step.frames <= 0)
                throw 0;
        } catch (...) {
            error = "line " + std::to_string(number) + ": frame count expected";
            return {};
        }
        if (!(words >> keys) || (words >> extra)) {
            error = "line " + std::to_string(number) + ": one key group expected after the count";
            return {};
        }
        if (keys != "-")
            for (char k : keys)
                if (std::string(kReplayKeyLetters).find(k) == std::string::npos) {
                    error = "line " + std::to_string(number) + ": unknown key '" + k + "'";
                    return {};
                }
        step.keys = keys == "-" ? "" : keys;
        steps.push_back(step);
    }
    return steps;
}

// Writes steps back in the script format, merging equal neighbours.
inline std::string formatReplay(const std::vector<t_replayStep>& steps)
{
    std::string out;
    for (size_t i = 0; i < steps.size();) {
        int frames = 0;
        size_t j = i;
        while (j < steps.size() && steps[j].keys == steps[i].keys)
            frames += steps[j++].frames;
        out += std::to_string(frames) + " " + (steps[i].keys.empty() ? "-" : steps[i].keys) + "\n";
        i = j;
    }
    return out;
}

inline int replayFrameCount(const std::vector<t_replayStep>& steps)
{
    int n = 0;
    for (const t_replayStep& s : steps)
        n += s.frames;
    return n;
}

// The key cells a letter holds: the arrow cells and the virtual keys of the default bindings.
inline void holdReplayKey(char key, t_inputState& in)
{
    auto hold = [&in](int cell) { in.held[cell] = 1; };
    auto vk = [&hold](int code) { hold(KEY_VK_BASE + code); };
    switch (key) {
    case 'R': hold(KEY_RIGHT); vk(39); break;
    case 'L': hold(KEY_LEFT); vk(37); break;
    case 'U': hold(KEY_UP); vk(38); break;
    case 'D': hold(KEY_DOWN); vk(40); break;
    case 'F': hold(KEY_SPACE); vk(32); break;
    case 'C': vk('C'); break;
    case 'X': vk('X'); break;
    case 'S': vk('S'); break;
    case 'O': vk('L'); break;
    case 'E': hold(KEY_RETURN); vk(13); break;
    case 'B': hold(KEY_ESCAPE); vk(27); break;
    default: break;
    }
}

// Feeds one frame holding these keys; a cell is pressed on the first frame it is held.
class t_replayInput {
public:
    void frame(const std::string& keys, float dt = 0.04f)
    {
        t_inputState next{};
        for (char k : keys)
            holdReplayKey(k, next);
        for (int c = 0; c < KEY_CELLS; c++)
            next.pressed[c] = next.held[c] && !previous_[c];
        for (int c = 0; c < KEY_CELLS; c++)
            previous_[c] = next.held[c];
        inputState = next;
        runHeadlessFrame(dt);
    }

private:
    int previous_[KEY_CELLS] = {};
};

// A fresh game at the title: default settings, no save, no achievements, the generator seeded.
// Returns what failed, or an empty string.
inline std::string startReplayGame()
{
    const std::string engine = startHeadlessEngine();
    if (!engine.empty())
        return engine;
    gaming.cloudDelete(settingsFileName);
    gaming.cloudDelete("lumabrook.sav");
    game.init();
    // Nothing of an earlier test's run in this process: nothing to continue, the hero owns nothing,
    // and the once-a-game hints and counters are as at a program's start.
    titleMenu.gameInProgress = 0;
    player.reset();
    game.playTime = 0;
    heroFrozen = noKnockback = 0;
    extraHintShown = darkHintShown = trapHintShown = 0;
    forceFieldHits = 0;
    laserTickTimer = 0;
    cloverCounter = 0;
    fireClock = 0;
    windowActive = 1;  // a focused window: play pauses itself in an unfocused one
    for (int i = 0; i < gaming.achievementCount; i++) {
        if (ISteamUserStats* stats = SteamUserStats())
            stats->ClearAchievement(gaming.achievementNames[i]);
        gaming.achievementFlags[i] = 0;
    }
    randomSeed(1);
    tools.setRandomIndex(0);
    return "";
}

// Steam's word on an achievement by its API name.
inline bool achievementEarned(const char* apiName)
{
    for (int i = 0; i < gaming.achievementCount; i++)
        if (std::string(gaming.achievementNames[i]) == apiName)
            return gaming.achievementFlags[i] != 0;
    return false;
}
