// routemaker: makes a replay script by playing the headless story game along a route file.
//
// Route file lines ('#' starts a comment):
//   menu                   press enter in menus, fire in the comic (every other frame) until play runs
//   goto RX RY X Y [TOL]   reach room RX,RY at X,Y (room pixels, TOL pixels, default 6)
//   kill TYPE X Y          destroy every mob of TYPE in the room, keeping near X,Y; kill 19 in
//                          AURA's room is its fight (see runFinalFight), X,Y the post it fights
//                          from and comes back to
//   take N                 shoot the container of item N, or walk to it, until owned
//   replay FILE            play the keys of a script (a relative path starts at the route file's folder)
//   owns N                 stop unless the hero owns item N
//   wait N                 hold nothing for N frames
//   keys N KEYS            hold KEYS for N frames
//   fire on|off            let the search shoot
//   pacifist on|off        refuse any choice that kills, gets hit or dies
//   buy N                  walk to this room's shop spot, open the shop and buy item N (done once owned)
//   mobs                   list the room's mobs (type, place, health, state) in the log
//   hits N                 the next step may cost up to N health (a foe a player would take a
//                          knock from to get past, where no dodge lies within the search's sight)
//   keephp                 from here on, count every hit below the present health (not only below
//                          the health the route started with)
//   cubes N                shoot cube blocks and pick up cubes in this room until the hero holds N
//                          (or as many as he can carry, or the room has none left); two moves deep
//                          when one does not get closer
//   gather N               the same as cubes N
//   shallow on|off         fights look one move ahead instead of two (many times faster)
//   ending                 close the closing texts, turn the comic's pages and the epilogue until
//                          the title shows again; stops unless the ended game is complete (items,
//                          achievements)
//   setup RX RY X Y HP CUBES ITEM...
//                          for working on one stretch of a route only: puts the hero in that room
//                          with that health, cubes and items (through a save and load), as if the
//                          road before had been played. The script it makes is no playthrough, so
//                          the output then starts with a line saying so. From the title it first
//                          starts a game (those keys are dropped); afterwards a game is in play.
// Each goto step tries every move of a small set (keys held for some frames) in a forked copy of
// the game (it is deterministic: seeded generator, fixed frame time), two moves deep when one is
// not enough, and keeps the first move of the sequence that ends nearest the goal; a kill of cube
// blocks looks one move deep over salvoes (fire every fourth frame); AURA's fight looks ahead over
// whole jumps, every two frames. Usage:
// routemaker ROUTE OUT.replay (run with LUMA_GAME_DIR and LUMA_STEAM_ROOT). SIGUSR1 writes the keys
// so far to OUT.replay.partial and goes on; SIGTERM, or ROUTEMAKER_DEADLINE=SECONDS running out,
// stops the search at its next move and writes the script made so far.

#include "game/actors/achievements.h"
#include "game/actors/boss.h"
#include "game/actors/items.h"
#include "game/actors/mob.h"
#include "game/actors/player.h"
#include "game/core/game.h"
#include "game/ui/options_menu.h"
#include "game/ui/comic.h"
#include "game/ui/title_menu.h"
#include "game/world/room.h"
#include "tests/story/replay_script.h"
#include "tests/story/story_ending.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<t_replayStep> recorded;
t_replayInput input;
bool pacifist = false;
volatile std::sig_atomic_t stopRequested = 0;  // SIGTERM: stop at the next move and write what was made
bool shallowFight = false;  // a fight looks one move ahead only: for long fights where a move's outcome shows at once
bool fireAllowed = false;
int startHp = 0;
int hitsAllowed = 0;  // set by `hits N` for the next step only
constexpr int kMedicMob = 29;
constexpr int kMedicBlock = 38;
bool madeWithSetup = false;

// The health a step must keep: a route started from an earlier script first learns it here (before
// the first step it is 0, which would let every hit go unpunished).
void holdHpFromHere()
{
    startHp = startHp > 0 ? std::min(startHp, int(player.hp)) : int(player.hp);
}

std::string lastKeys;  // held in the frame played last: a key is pressed again only after a frame without it

void play(const std::string& keys, int frames, bool record)
{
    for (int i = 0; i < frames; i++)
        input.frame(keys);
    if (frames > 0)
        lastKeys = keys;
    if (record)
        recorded.push_back({frames, keys});
}

// SIGUSR1 asks for the keys so far: the search goes on, and a stuck run can be resumed from them.
volatile sig_atomic_t dumpAsked = 0;

void askDump(int) { dumpAsked = 1; }

std::string dumpPath;  // the output's name: a dump goes beside it

void dumpIfAsked()
{
    if (!dumpAsked)
        return;
    dumpAsked = 0;
    std::ofstream partial(dumpPath + ".partial");
    partial << "# Keys so far: " << replayFrameCount(recorded) << " frames.\n" << formatReplay(recorded);
}

bool spoiled()
{
    if (player.deathTimer != 0 || game.screen == SCREEN_GAME_OVER)
        return true;
    if (pacifist && (player.stateFlags & (RUN_KILLED_ENEMY | RUN_HIT_BY_ENEMY | RUN_DIED)))
        return true;
    return pacifist && player.hp < startHp;
}

enum t_goalKind { GOAL_POINT, GOAL_KILL, GOAL_OWN, GOAL_CUBES };

struct Goal {
    int rx, ry;
    float x, y, tolerance;
    t_goalKind kind = GOAL_POINT;
    int what = 0;  // the mob type to destroy, the item to own, or the cubes to hold
};

double pointDistance(const Goal& g)
{
    const double wx = currentRoom.roomX * 256.0 + player.x;
    const double wy = currentRoom.roomY * 192.0 + player.y;
    const double gx = g.rx * 256.0 + g.x;
    const double gy = g.ry * 192.0 + g.y;
    return std::fabs(wx - gx) + 1.5 * std::fabs(wy - gy);
}

bool inGoalRoom(const Goal& g) { return currentRoom.roomX == g.rx && currentRoom.roomY == g.ry; }

int mobHealth(int type)
{
    int total = 0;
    // A beaten boss stays (at 1 health, states 20-29) until its card is taken.
    for (int i = 0; i < mobs.count; i++)
        if (mobs.list[i].type == type && !(type == 19 && mobs.list[i].state >= 20 && mobs.list[i].state <= 29))
            total += std::max(1, int(mobs.list[i].health));
    return total;
}

// Kill goals count what is left of the foe; own goals lead to the item's mob (a container to
// shoot or the item itself) and stand in line with it.
int hpAfterMoves = -1;  // in a scoring child: the health when its moves ended, before the settle

// How far the hero's shot row (8 below him) is from the middle of the boss's hit boxes.
double offBossRow()
{
    for (int i = 0; i < mobs.count; i++)
        if (mobs.list[i].type == 19 && mobs.list[i].y > 0 && mobs.list[i].y < 160)
            return std::fabs(player.y + 8 - (mobs.list[i].y + 32));
    return 0;
}

constexpr int kCubeBlockMob = 14;

// What is still in the room when a step fails tells why: a foe out of reach, a block in the way.
void printRoomMobs()
{
    for (int i = 0; i < mobs.count; i++)
        std::fprintf(stderr, "  mob type %d at %.0f,%.0f health %d state %d\n", mobs.list[i].type, mobs.list[i].x,
                     mobs.list[i].y, int(mobs.list[i].health), int(mobs.list[i].state));
}

// A goal above what the hero can carry ends when he is full.
int cubesWanted(const Goal& g)
{
    return std::min(g.what, int(player.cubeCapacity));
}

// Cube goals lead to the nearest loose cube, or else to the nearest cube block to shoot, and count
// the cubes still missing.
double cubesDistance(const Goal& g)
{
    // Only this room's cubes count: the way back to it first.
    if (currentRoom.roomX != g.rx || currentRoom.roomY != g.ry)
        return 1e5 + pointDistance(g);
    double best = 1e9;
    for (int pass = 0; pass < 2 && best >= 1e9; pass++)
        for (int i = 0; i < mobs.count; i++) {
            const t_mob& m = mobs.list[i];
            if (m.type != (pass == 0 ? MOB_CUBE : kCubeBlockMob))
                continue;
            const double dx = std::fabs(m.x - player.x), dy = std::fabs(m.y - player.y);
            best = std::min(best, pass == 0 ? dx + 1.5 * dy : 1.5 * dy + std::max(0.0, dx - 40.0) + 50.0 * m.health);
        }
    return 300.0 * std::max(0, cubesWanted(g) - int(player.cubes)) + (best < 1e9 ? best : pointDistance(g));
}

bool cubesLeft(const Goal& g)
{
    if (currentRoom.roomX != g.rx || currentRoom.roomY != g.ry)
        return true;
    for (int i = 0; i < mobs.count; i++)
        if (mobs.list[i].type == MOB_CUBE || mobs.list[i].type == kCubeBlockMob)
            return true;
    return false;
}

// A shallow fight cannot see a shot land before the foe comes in line: it keeps the gun toward it.
double facingAway(int type)
{
    for (int i = 0; i < mobs.count; i++)
        if (mobs.list[i].type == type) {
            const float middle = mobs.list[i].x + (type == 19 ? 32.0f : 8.0f);
            return (middle < player.x + 8) == (player.facing > 0) ? 20.0 : 0.0;
        }
    return 0;
}

// Another room holds none of the foes, which must not look like a kill.
double killLeft(const Goal& g)
{
    return 100.0 * mobHealth(g.what) + (inGoalRoom(g) ? 0.0 : 1e6);
}

int medicsHere()
{
    int n = 0;
    for (int i = 0; i < mobs.count; i++)
        n += mobs.list[i].type == kMedicMob ? 1 : 0;
    return n;
}

// A nurse robot shot down is the road's only healing gone: it weighs like hits taken. Its room's
// blocks say how many there are (one gone before the step weighs the same for every move).
double medicsLost()
{
    int placed = 0;
    for (int c = 0; c < ROOM_BLOCKS_X; c++)
        for (int row = 0; row < ROOM_BLOCKS_Y; row++)
            placed += currentRoom.block(c, row) == kMedicBlock ? 1 : 0;
    return 5000.0 * std::max(0, placed - medicsHere());
}

double distanceTo(const Goal& g)
{
    // A hit while settling may still be dodged by a later move, so it weighs less than one taken
    // by the moves themselves; both weigh far more than a hit landed.
    const int moved = hpAfterMoves >= 0 ? hpAfterMoves : int(player.hp);
    const int bar = startHp - hitsAllowed;
    const double hurt = 5000.0 * std::max(0, bar - moved) + 1500.0 * std::max(0, moved - int(player.hp)) + medicsLost();
    if (g.kind == GOAL_KILL && !inGoalRoom(g))
        return 1e5 + hurt;
    if (g.kind == GOAL_KILL)
        return killLeft(g) + (shallowFight ? facingAway(g.what) : 0.0) + 0.05 * pointDistance(g) +
               (g.what == 19 ? 2.0 * offBossRow() : 0.0) + hurt;
    if (g.kind == GOAL_CUBES)
        return cubesDistance(g) + hurt;
    // An item is taken in its own room: out of it, only the way back counts.
    if (g.kind == GOAL_OWN && (currentRoom.roomX != g.rx || currentRoom.roomY != g.ry))
        return 1e5 + pointDistance(g) + hurt;
    if (g.kind == GOAL_OWN) {
        double best = 1e9;
        for (int i = 0; i < mobs.count; i++) {
            const t_mob& m = mobs.list[i];
            if (m.type != 12 && m.type != 22)
                continue;
            const double dx = std::fabs(m.x - player.x), dy = std::fabs(m.y - player.y);
            best = std::min(best, 1.5 * dy + std::max(0.0, dx - (m.type == 12 ? 40.0 : 0.0)) + 50.0 * m.health);
        }
        return (best < 1e9 ? best : pointDistance(g)) + hurt;
    }
    return pointDistance(g) + hurt;
}

bool reached(const Goal& g)
{
    // A foe left behind in another room is not beaten: leaving empties the mob list.
    if (g.kind == GOAL_KILL)
        return inGoalRoom(g) && mobHealth(g.what) == 0;
    if (g.kind == GOAL_OWN)
        return player.hasItem(g.what - 1) != 0;
    if (g.kind == GOAL_CUBES)
        return currentRoom.roomX == g.rx && currentRoom.roomY == g.ry && player.cubes >= cubesWanted(g);
    return currentRoom.roomX == g.rx && currentRoom.roomY == g.ry && std::fabs(player.x - g.x) <= g.tolerance &&
           std::fabs(player.y - g.y) <= 8;
}

// Messages stop play until they are closed.
bool closeMessages()
{
    if (!player.msgText)
        return false;
    play("", 1, true);
    play("E", 1, true);
    return true;
}

struct Move {
    std::string keys;
    int frames;
    bool salvo = false;  // fire pressed every fourth frame (as often as the gun reloads) on top of keys
};

// The keys of a move's n-th frame.
std::string moveKeys(const Move& m, int n)
{
    if (!m.salvo)
        return m.keys;
    std::string k = m.keys;
    if (n % 4 == 0)
        k += "F";
    std::sort(k.begin(), k.end());
    return k;
}

void playMove(const Move& m, bool record)
{
    if (!m.salvo) {
        play(m.keys, m.frames, record);
        return;
    }
    for (int n = 0; n < m.frames; n++)
        play(moveKeys(m, n), 1, record);
}

// Short steps place the hero on a ladder; long ones carry a whole jump.
std::vector<Move> moves()
{
    std::vector<Move> m = {{"", 4},   {"R", 1},   {"L", 1},   {"R", 4},   {"L", 4},   {"D", 4},
                           {"U", 4},  {"R", 10},  {"L", 10},  {"U", 12},  {"RU", 8},  {"LU", 8},
                           {"RU", 16}, {"LU", 16}, {"RU", 24}, {"LU", 24}, {"", 16}};
    if (fireAllowed)
        for (const char* k : {"F", "FR", "FL", "FU"})
            m.push_back({k, 2});
    return m;
}

// A fight looks two moves ahead over fewer, longer moves: shots, dodging jumps, a few steps.
std::vector<Move> fightMoves()
{
    return {{"", 4}, {"F", 3}, {"FL", 3}, {"FR", 3}, {"U", 12}, {"RU", 16}, {"LU", 16}, {"L", 6}, {"R", 6}};
}

// A long fight (blocks that do not fight back) looks one move deep over moves that fire every
// fourth frame: standing, walking, or jumping so the shots leave from other rows.
std::vector<std::vector<Move>> salvoSequences()
{
    std::vector<std::vector<Move>> seqs;
    for (Move m : std::vector<Move>{{"", 4},   {"L", 6},  {"R", 6},   {"U", 12},  {"RU", 16}, {"LU", 16},
                                    {"", 12, true}, {"U", 16, true}, {"RU", 16, true}, {"R", 8, true},
                                    {"LU", 16, true}, {"L", 8, true}})
        seqs.push_back({m});
    // Turned back toward the foe after a step away.
    seqs.push_back({{"L", 6}, {"R", 1}, {"", 8, true}});
    return seqs;
}

constexpr int kSettleFrames = 20;
constexpr int kFightSettleFrames = 30;

// Plays the moves in a child, lets the hero settle, and scores where he is. A fight settles
// longer, so a beam or shot about to land is seen before the move that walks into it is chosen.
double playAndScore(const std::vector<Move>& seq, const Goal& goal)
{
    double score = 0;
    int frames = 0;
    for (size_t i = 0; i < seq.size() && score == 0; i++)
        for (int f = 0; f < seq[i].frames && score == 0; f++) {
            play(moveKeys(seq[i], f), 1, false);
            frames++;
            if (spoiled())
                score = 1e12;
            else if (reached(goal))
                score = -1e6 + frames;
        }
    hpAfterMoves = player.hp;
    if (score != 0)
        return score;
    // A fight settles twice from here, standing and jumping, and keeps the better: either may be
    // the way out of what is coming.
    const bool fight = goal.kind == GOAL_KILL;
    int pipes[2] = {-1, -1};
    pid_t jumper = -1;
    if (fight && pipe(pipes) == 0) {
        jumper = fork();
        if (jumper == 0) {
            close(pipes[0]);
            double s = 0;
            for (int f = 0; f < kFightSettleFrames && s == 0; f++) {
                play(f % 14 < 12 ? "U" : "", 1, false);
                if (spoiled())
                    s = 1e12;
            }
            if (s == 0)
                s = distanceTo(goal) + 0.01 * frames;
            if (write(pipes[1], &s, sizeof s) != sizeof s)
                _exit(1);
            _exit(0);
        }
        close(pipes[1]);
    }
    const int settle = fight ? kFightSettleFrames : kSettleFrames;
    for (int f = 0; f < settle && score == 0; f++) {
        play("", 1, false);
        if (spoiled())
            score = 1e12;
    }
    if (score == 0)
        score = distanceTo(goal) + 0.01 * frames;
    if (jumper > 0) {
        double s = 1e18;
        if (read(pipes[0], &s, sizeof s) == sizeof s)
            score = std::min(score, s);
        close(pipes[0]);
        int status = 0;
        waitpid(jumper, &status, 0);
    } else if (pipes[0] >= 0) {
        close(pipes[0]);
    }
    return score;
}

// Scores candidates 0..count-1, each in its own forked copy of the game, a few at a time.
template <class Score>
std::vector<double> scoreEachInChild(size_t count, const Score& score)
{
    const size_t parallel = std::getenv("ROUTEMAKER_JOBS") ? size_t(std::max(1, std::atoi(std::getenv("ROUTEMAKER_JOBS")))) : 4;
    std::vector<double> scores(count, 1e18);
    for (size_t first = 0; first < count; first += parallel) {
        const size_t last = std::min(count, first + parallel);
        std::vector<std::pair<pid_t, int>> children;
        for (size_t i = first; i < last; i++) {
            int pipes[2];
            if (pipe(pipes) != 0) {
                children.push_back({-1, -1});
                continue;
            }
            const pid_t pid = fork();
            if (pid == 0) {
                close(pipes[0]);
                // A child that inherits a lock another thread held never ends: the alarm ends it,
                // and its sequence scores as spoiled.
                alarm(120);
                const double s = score(i);
                if (write(pipes[1], &s, sizeof s) != sizeof s)
                    _exit(1);
                _exit(0);
            }
            close(pipes[1]);
            children.push_back({pid, pipes[0]});
        }
        for (size_t i = first; i < last; i++) {
            const auto [pid, fd] = children[i - first];
            if (fd < 0)
                continue;
            double got = 1e18;
            if (read(fd, &got, sizeof got) != sizeof got)
                got = 1e18;
            close(fd);
            int status = 0;
            if (pid > 0)
                waitpid(pid, &status, 0);
            scores[i] = got;
        }
    }
    return scores;
}

// Scores every sequence, each in its own forked copy of the game.
std::vector<double> scoreInChildren(const std::vector<std::vector<Move>>& seqs, const Goal& goal)
{
    return scoreEachInChild(seqs.size(), [&](size_t i) { return playAndScore(seqs[i], goal); });
}

// ROUTEMAKER_DEADLINE=SECONDS: a search still running then gives up, so the script made so far is
// written (on a busy machine a long route may not finish in the time there is).
bool pastDeadline()
{
    static const time_t started = time(nullptr);
    const char* limit = std::getenv("ROUTEMAKER_DEADLINE");
    return limit && time(nullptr) - started > std::atol(limit);
}

// Whether a search ends before its next move: the goal reached (1) or the time run out (0); -1
// searches on.
int searchVerdict(const Goal& goal, int lineNo)
{
    if (reached(goal))
        return 1;
    if (pastDeadline()) {
        std::fprintf(stderr, "line %d: out of time\n", lineNo);
        return 0;
    }
    return -1;
}

bool runGoto(const Goal& goal, int lineNo)
{
    const std::vector<Move> all = goal.kind == GOAL_KILL ? fightMoves() : moves();
    double best = goal.kind == GOAL_KILL ? killLeft(goal) : distanceTo(goal);
    int stale = 0;
    for (int step = 0; step < 4000; step++) {
        if (stopRequested) {
            std::fprintf(stderr, "line %d: stopped\n", lineNo);
            return false;
        }
        if (closeMessages())
            continue;
        if (const int verdict = searchVerdict(goal, lineNo); verdict >= 0)
            return verdict == 1;
        // A cube goal also ends when its room has no cube left: a shop says if that was too few.
        if (goal.kind == GOAL_CUBES && !cubesLeft(goal)) {
            std::fprintf(stderr, "line %d: no cubes left in room %d,%d\n", lineNo, goal.rx, goal.ry);
            return true;
        }
        // Two moves deep in a fight, and when walking one move does not get closer. One deep in a
        // shallow fight, and over salvoes in a long one: cube blocks do not fight back, so that is
        // enough while they keep losing.
        const bool longFight = goal.kind == GOAL_KILL && goal.what == kCubeBlockMob && stale < 20;
        const int depth = goal.kind == GOAL_KILL ? (longFight || shallowFight ? 1 : 2) : stale > 2 && goal.kind != GOAL_OWN ? 2 : 1;
        std::vector<std::vector<Move>> seqs;
        std::vector<int> idx(depth, 0);
        while (true) {
            std::vector<Move> seq(depth);
            for (int d = 0; d < depth; d++)
                seq[d] = all[idx[d]];
            seqs.push_back(seq);
            int d = depth - 1;
            while (d >= 0 && ++idx[d] == int(all.size()))
                idx[d--] = 0;
            if (d < 0)
                break;
        }
        if (longFight)
            seqs = salvoSequences();
        const std::vector<double> scores = scoreInChildren(seqs, goal);
        double bestScore = 1e18;
        Move bestFirst{"", 1};
        for (size_t i = 0; i < seqs.size(); i++)
            if (scores[i] < bestScore) {
                bestScore = scores[i];
                bestFirst = seqs[i][0];
            }
        if (bestScore >= 1e12) {
            std::fprintf(stderr, "line %d: every choice is spoiled at room %d,%d %.0f,%.0f\n", lineNo,
                         currentRoom.roomX, currentRoom.roomY, player.x, player.y);
            printRoomMobs();
            return false;
        }
        playMove(bestFirst, true);
        dumpIfAsked();
        if (std::getenv("ROUTEMAKER_TRACE"))
            std::fprintf(stderr, "  [%s %d] room %d,%d at %.0f,%.0f hp %d boss %d score %.0f\n", bestFirst.keys.c_str(),
                         bestFirst.frames, currentRoom.roomX, currentRoom.roomY, player.x, player.y, player.hp, mobHealth(goal.what), bestScore);
        if (std::getenv("ROUTEMAKER_TRACE"))
            for (int i = 0; i < mobs.count; i++)
                if (mobs.list[i].type == 19)
                    std::fprintf(stderr, "    boss at %.0f,%.0f state %d\n", mobs.list[i].x, mobs.list[i].y, int(mobs.list[i].state));
        // A fight makes progress while the foe loses health, even if the hero was hit meanwhile.
        const double now = goal.kind == GOAL_KILL ? killLeft(goal) : distanceTo(goal);
        if (now < best - 1) {
            best = now;
            stale = 0;
        } else {
            stale++;
        }
        if (stale > (goal.kind == GOAL_POINT ? 40 : 150)) {
            std::fprintf(stderr, "line %d: stuck at room %d,%d %.0f,%.0f\n", lineNo, currentRoom.roomX,
                         currentRoom.roomY, player.x, player.y);
            printRoomMobs();
            return false;
        }
    }
    return false;
}

// AURA's fight (kill 19 in its room). Its shield takes the shots that reach it and gives way only
// to ATOMIC POWER; broken, it lets shots through to the hull until it grows back. A shot gets that
// far only from a hero between y 64 (higher ones its openings swallow) and y 80 (lower ones stop
// at the pillar before the hull): so from the platform, or jumping from the floor by the pillar,
// where the fans of shots every hit on the hull sends down the rows (and the rockets of a strong
// shield, and what the summoned gunners drop) pass overhead. The fight is a matter of timing:
// every two frames each plan below is played ahead in a copy of the game (firing whenever the key
// can be pressed again, or not at all) and the first frames of the best are kept; the rest of that
// plan stays on offer next time, so a jump found safe is not given up halfway for want of a view
// past its end.
constexpr int kFightLook = 32;    // frames a plan is played ahead: a whole jump and its landing
constexpr int kFightCommit = 2;   // frames kept of the best before looking again
constexpr double kFightHit = 5000;  // a lost health point weighs fifty of AURA's

bool finalBossRoom()
{
    if (bossVariant(currentRoom.itemId) != 4)
        return false;
    for (int i = 0; i < mobs.count; i++)
        if (mobs.list[i].type == MOB_BOSS)
            return true;
    return false;
}

// What is left to do, lower is better: AURA's health, its shield at half weight, and more while
// it sleeps (until a shot reaches the shield) or wakes.
double auraLeft()
{
    for (int i = 0; i < mobs.count; i++) {
        const t_mob& m = mobs.list[i];
        if (m.type != MOB_BOSS)
            continue;
        if (m.state >= BOSS_DEFEATED && m.state <= 29)
            return 0;
        return 100.0 * m.health + 50.0 * bossShieldLevel + (m.state == 0 ? 20000.0 : m.state < 400 ? 5000.0 : 0.0);
    }
    return 0;
}

// The frames of a plan: MOVE held for the first HOLD frames, and with FIRE the fire key pressed
// whenever it was up the frame before (from the frame last played on).
std::vector<std::string> fightFrames(const std::string& move, int hold, bool fire, std::vector<std::string> start = {})
{
    std::vector<std::string> frames = std::move(start);
    bool fireHeld = frames.empty() ? lastKeys.find('F') != std::string::npos : frames.back().find('F') != std::string::npos;
    for (int i = 0; int(frames.size()) < kFightLook; i++) {
        std::string k = i < hold ? move : "";
        if (fire && !fireHeld)
            k += "F";
        fireHeld = k.find('F') != std::string::npos;
        std::sort(k.begin(), k.end());
        frames.push_back(k);
    }
    return frames;
}

std::vector<std::vector<std::string>> fightPlans(const std::vector<std::string>& kept)
{
    // Standing; jumps cut short after 1 to 12 frames of the key (a higher jump fires longer but
    // stays longer where the fans pass), straight up or drifting aside (out of the way of what
    // falls from above); a step either way (to turn back toward AURA, or to dodge). Holding fire
    // back keeps the fans from coming at a bad time.
    const std::pair<const char*, int> moves[] = {{"", 0},    {"U", 1},   {"U", 2},   {"U", 4},   {"U", 7},
                                                 {"U", 12},  {"LU", 4},  {"LU", 7},  {"LU", 12}, {"RU", 4},
                                                 {"RU", 7},  {"RU", 12}, {"L", 2},   {"L", 6},   {"R", 2},
                                                 {"R", 6}};
    std::vector<std::vector<std::string>> plans;
    for (const auto& [move, hold] : moves)
        plans.push_back(fightFrames(move, hold, true));
    for (const auto& [move, hold] : moves)
        if (hold == 0 || hold == 2 || hold == 12)
            plans.push_back(fightFrames(move, hold, false));
    if (kept.size() > size_t(kFightCommit)) {
        const bool fire = std::any_of(kept.begin(), kept.end(), [](const std::string& k) { return k.find('F') != std::string::npos; });
        plans.push_back(fightFrames("", 0, fire, std::vector<std::string>(kept.begin() + kFightCommit, kept.end())));
    }
    return plans;
}

// Plays a plan in a copy of the game and scores where it leaves the fight, hits taken counted
// heavily; ending away from the post (X, Y of the kill step) costs a little.
double scoreFightPlan(const std::vector<std::string>& plan, const Goal& goal)
{
    double hurt = 0;
    int hp = player.hp;
    for (size_t i = 0; i < plan.size(); i++) {
        play(plan[i], 1, false);
        if (spoiled())
            return 1e12;
        if (reached(goal))
            return -1e6 + double(i);
        // An early hit weighs a little more: a later one may still be dodged by a later plan.
        if (player.hp < hp)
            hurt += kFightHit * (hp - player.hp) * (1.0 + double(plan.size() - i) / double(plan.size()));
        hp = player.hp;
    }
    return auraLeft() + hurt + std::fabs(player.x - goal.x) + std::fabs(player.y - goal.y);
}

bool runFinalFight(const Goal& goal, int lineNo)
{
    double best = auraLeft();
    int sinceBetter = 0;
    std::vector<std::string> kept;
    const bool trace = std::getenv("ROUTEMAKER_TRACE") != nullptr;
    while (true) {
        if (stopRequested) {
            std::fprintf(stderr, "line %d: stopped\n", lineNo);
            return false;
        }
        if (closeMessages()) {
            kept.clear();
            continue;
        }
        if (const int verdict = searchVerdict(goal, lineNo); verdict >= 0)
            return verdict == 1;
        if (!inGoalRoom(goal) || !finalBossRoom()) {
            std::fprintf(stderr, "line %d: left AURA's room\n", lineNo);
            return false;
        }
        const std::vector<std::vector<std::string>> plans = fightPlans(kept);
        const std::vector<double> scores = scoreEachInChild(plans.size(), [&](size_t i) { return scoreFightPlan(plans[i], goal); });
        const size_t pick = size_t(std::min_element(scores.begin(), scores.end()) - scores.begin());
        if (scores[pick] >= 1e12) {
            std::fprintf(stderr, "line %d: every plan is spoiled at %.0f,%.0f\n", lineNo, player.x, player.y);
            return false;
        }
        kept = plans[pick];
        for (int i = 0; i < kFightCommit; i++)
            play(kept[size_t(i)], 1, true);
        dumpIfAsked();
        if (trace)
            std::fprintf(stderr, "  [%s|%s] at %.0f,%.0f hp %d AURA %.0f shield %d plan %zu score %.0f\n", kept[0].c_str(),
                         kept[1].c_str(), player.x, player.y, player.hp, auraLeft(), bossShieldLevel, pick, scores[pick]);
        const double now = auraLeft();
        if (now < best - 1) {
            best = now;
            sinceBetter = 0;
        } else if ((sinceBetter += kFightCommit) > 3000) {
            std::fprintf(stderr, "line %d: AURA has not lost anything for %d frames\n", lineNo, sinceBetter);
            return false;
        }
    }
}

bool runMenu()
{
    for (int i = 0; i < 400; i++) {
        if (game.screen == SCREEN_PLAY && !optionsMenu.active && !player.msgText && !game.pauseOpen && i > 0)
            return true;
        // The comic turns its pages with fire; menus take enter.
        play(game.screen == SCREEN_COMIC ? "F" : "E", 1, true);
        play("", 1, true);
        if (std::getenv("ROUTEMAKER_TRACE"))
            std::fprintf(stderr, "menu: screen %d options %d message %d pause %d\n", game.screen,
                         optionsMenu.active, player.msgText != nullptr, game.pauseOpen);
    }
    return false;
}

// ending: the closing message takes enter, the comic's pages fire, the epilogue fire (once to show
// it all, once to end); it stops the moment the title is back, so no key reaches its menu.
bool runEnding()
{
    for (int i = 0; i < 20000; i++) {
        if (game.screen == SCREEN_TITLE)
            return true;
        if (game.screen != SCREEN_ENDING && game.screen != SCREEN_COMIC && game.screen != SCREEN_PLAY)
            return false;
        // The beaten boss holds the hero a while before the ending starts: nothing to press then.
        if (game.screen == SCREEN_PLAY && !player.msgText) {
            play("", 1, true);
            continue;
        }
        play(game.screen == SCREEN_COMIC ? "F" : "E", 1, true);
        if (game.screen == SCREEN_TITLE)
            return true;
        play("", 1, true);
    }
    return false;
}

// Jumps to a state by writing it as a saved game and loading that back, so the room is entered
// the way the game itself enters it.
bool setupState(std::istringstream& words)
{
    int rx = -1, ry = -1, hp = 0, cubes = 0;
    float x = 0, y = 0;
    if (!(words >> rx >> ry >> x >> y >> hp >> cubes))
        return false;
    // Loading needs a game in play: from the title, start one first. Its keys stand for the road
    // before, like the jump itself, so they are not kept.
    if (game.screen != SCREEN_PLAY && !runMenu())
        return false;
    recorded.clear();
    for (int i = 0; i < ITEM_FLAGS; i++)
        player.items[i] = 0;
    int item = 0;
    while (words >> item)
        if (item >= 1 && item <= ITEM_FLAGS)
            player.items[item - 1] = 1;
    currentRoom.roomX = rx;
    currentRoom.roomY = ry;
    player.x = x;
    player.y = y;
    player.updateMaxStats();
    player.hp = hp;
    player.cubes = cubes;
    if (!game.saveGame() || !game.loadGame(0))
        return false;
    // As the title's load does: the jump may be made from the title screen.
    game.screen = SCREEN_PLAY;
    titleMenu.gameInProgress = 1;
    player.updateMaxStats();
    player.hp = std::min(hp, int(player.maxHp));
    player.cubes = std::min(cubes, int(player.cubeCapacity));
    startHp = player.hp;
    return true;
}

// Walks to the shop spot, presses up until the shop screen opens, and takes the first row (buy)
// until the item is owned and the shop is closed again.
bool buyItem(int item, int lineNo)
{
    if (player.hasItem(item - 1))
        return true;
    if (currentRoom.shopPrice <= 0 || currentRoom.itemId != item) {
        std::fprintf(stderr, "line %d: room %d,%d does not sell item %d\n", lineNo, currentRoom.roomX, currentRoom.roomY, item);
        return false;
    }
    if (player.cubes < currentRoom.shopPrice) {
        std::fprintf(stderr, "line %d: %d cubes, item %d costs %d\n", lineNo, player.cubes, item, currentRoom.shopPrice);
        return false;
    }
    Goal spot{currentRoom.roomX, currentRoom.roomY, float(currentRoom.shopX), float(currentRoom.shopY), 3};
    holdHpFromHere();
    // Up opens the shop only on the spot with the feet on its floor; a hero pushed or jumping off
    // it walks back before trying again.
    for (int i = 0; i < 20 && game.screen != SCREEN_SHOP; i++) {
        if (!runGoto(spot, lineNo))
            return false;
        for (int f = 0; f < 40 && int(player.y) != currentRoom.shopY; f++)
            play("", 1, true);
        play("", 1, true);
        play("U", 1, true);
        for (int f = 0; f < 40 && game.screen != SCREEN_SHOP; f++)
            play("", 1, true);
    }
    for (int i = 0; i < 40 && game.screen == SCREEN_SHOP; i++) {
        play(player.hasItem(item - 1) ? "B" : "E", 1, true);
        play("", 8, true);
    }
    while (closeMessages()) {
    }
    if (!player.hasItem(item - 1) || game.screen != SCREEN_PLAY) {
        std::fprintf(stderr, "line %d: the shop did not sell item %d (screen %d)\n", lineNo, item, game.screen);
        return false;
    }
    return true;
}

void report(const char* what)
{
    std::string owned;
    for (int i = 0; i < ITEM_FLAGS; i++)
        if (player.items[i])
            owned += " " + std::to_string(i + 1);
    std::fprintf(stderr, "%-40s frame %6d room %d,%d at %.0f,%.0f hp %d cubes %d flags %#x msg %d pause %d screen %d items%s\n", what,
                 replayFrameCount(recorded), currentRoom.roomX, currentRoom.roomY, player.x, player.y, player.hp,
                 player.cubes, player.stateFlags, player.msgText != nullptr, game.pauseOpen, game.screen,
                 owned.c_str());
    for (int i = 0; i < mobs.count; i++)
        if (mobs.list[i].type == MOB_BOSS)
            std::fprintf(stderr, "%-40s boss health %d state %d shield %d\n", "", int(mobs.list[i].health),
                         int(mobs.list[i].state), bossShieldLevel);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: routemaker ROUTE OUT.replay\n");
        return 2;
    }
    std::ifstream routeFile(argv[1]);
    const std::string routePath = argv[1];
    const std::string routeFolder = routePath.rfind('/') == std::string::npos ? "" : routePath.substr(0, routePath.rfind('/') + 1);
    if (!routeFile) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    // Opened before the game enters its own folder.
    std::ofstream out(argv[2]);
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 2;
    }
    dumpPath = argv[2];
    std::signal(SIGUSR1, askDump);
    pastDeadline();  // the clock starts here
    const std::string started = startReplayGame();
    std::signal(SIGTERM, [](int) { stopRequested = 1; });
    if (!started.empty()) {
        std::fprintf(stderr, "%s\n", started.c_str());
        return 1;
    }
    std::string line;
    int lineNo = 0;
    bool ok = true;
    while (ok && std::getline(routeFile, line)) {
        lineNo++;
        const std::string full = line;
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream words(line);
        std::string verb;
        if (!(words >> verb))
            continue;
        if (verb == "menu") {
            ok = runMenu();
            startHp = player.hp;
        } else if (verb == "goto") {
            Goal g{0, 0, 0, 0, 6};
            words >> g.rx >> g.ry >> g.x >> g.y;
            if (!(words >> g.tolerance))
                g.tolerance = 6;
            holdHpFromHere();
            ok = runGoto(g, lineNo);
        } else if (verb == "kill" || verb == "take") {
            // kill TYPE X Y: destroy every mob of the type, staying near X,Y of this room;
            // take ITEM: shoot its container or walk to it until the item is owned.
            Goal g{currentRoom.roomX, currentRoom.roomY, player.x, player.y, 6};
            g.kind = verb == "kill" ? GOAL_KILL : GOAL_OWN;
            words >> g.what;
            if (g.kind == GOAL_KILL)
                words >> g.x >> g.y;
            holdHpFromHere();
            ok = g.kind == GOAL_KILL && g.what == MOB_BOSS && finalBossRoom() ? runFinalFight(g, lineNo) : runGoto(g, lineNo);
        } else if (verb == "replay") {
            // replay FILE: the keys of an earlier script (a path from the route file's folder).
            std::string name;
            words >> name;
            std::ifstream in(name.rfind('/', 0) == 0 ? name : routeFolder + name);
            std::stringstream text;
            text << in.rdbuf();
            std::string error;
            const std::vector<t_replayStep> steps = parseReplay(text.str(), error);
            ok = error.empty() && !steps.empty();
            if (!ok)
                std::fprintf(stderr, "line %d: %s %s\n", lineNo, name.c_str(), error.c_str());
            for (const t_replayStep& st : steps)
                play(st.keys, st.frames, true);
        } else if (verb == "buy") {
            int item = 0;
            words >> item;
            ok = item > 0 && buyItem(item, lineNo);
        } else if (verb == "cubes" || verb == "gather") {
            Goal g{currentRoom.roomX, currentRoom.roomY, player.x, player.y, 6};
            g.kind = GOAL_CUBES;
            words >> g.what;
            holdHpFromHere();
            ok = runGoto(g, lineNo);
        } else if (verb == "owns") {
            int item = 0;
            words >> item;
            ok = item > 0 && player.hasItem(item - 1);
            if (!ok)
                std::fprintf(stderr, "line %d: item %d is not owned\n", lineNo, item);
        } else if (verb == "wait") {
            int n = 0;
            words >> n;
            play("", n, true);
        } else if (verb == "keys") {
            int n = 0;
            std::string k;
            words >> n >> k;
            play(k == "-" ? "" : k, n, true);
        } else if (verb == "fire") {
            std::string v;
            words >> v;
            fireAllowed = v == "on";
        } else if (verb == "setup") {
            ok = setupState(words);
            madeWithSetup = true;
            if (!ok)
                std::fprintf(stderr, "line %d: setup RX RY X Y HP CUBES ITEM... did not take\n", lineNo);
        } else if (verb == "keephp") {
            startHp = player.hp;
        } else if (verb == "mobs") {
            printRoomMobs();
        } else if (verb == "hits") {
            words >> hitsAllowed;
        } else if (verb == "shallow") {
            std::string v;
            words >> v;
            shallowFight = v == "on";
        } else if (verb == "ending") {
            ok = runEnding();
            const std::string problems = storyEndingProblems(!madeWithSetup);
            if (!problems.empty())
                std::fprintf(stderr, "line %d: the ending is not complete:\n%s", lineNo, problems.c_str());
            ok = ok && problems.empty();
        } else if (verb == "pacifist") {
            std::string v;
            words >> v;
            pacifist = v == "on";
        } else {
            std::fprintf(stderr, "line %d: unknown step %s\n", lineNo, verb.c_str());
            ok = false;
        }
        if (verb != "hits")
            hitsAllowed = 0;
        report(full.c_str());
    }
    if (madeWithSetup)
        out << "# NOT A PLAYTHROUGH: its route jumps to a state with setup; it replays only after that jump.\n";
    out << "# Made by tools/routemaker from " << argv[1] << ": " << replayFrameCount(recorded)
        << " frames of 40 ms.\n";
    out << formatReplay(recorded);
    out.close();
    stopHeadlessGame();
    return ok ? 0 : 1;
}
