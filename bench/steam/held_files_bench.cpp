// Figures of the game beside another program that holds its user's files (files.lock, held by
// flock(1) for a few seconds): how long the game takes to start, and another user's game meanwhile;
// the longest gap between two frames, and the longest Steam calls of a frame, when the game stores an
// achievement; and what a steamctl change says while it waits, and when. The same with the Workshop
// store's lock (workshop/lock) held: the game publishing an item, and steamctl subscribe. This process
// is the game: the client runs on its own thread, as in the program. Helper processes are started by
// exec: flock(1), steamctl, and this program again as alice's game.
//   held_files_bench STEAMCTL [HOLD_SECONDS]
//   held_files_bench --start-as USER     one start of USER's game on LUMA_STEAM_ROOT: prints its seconds
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "steamworks/steam_api.h"
#include "tests/support/child_process.h"
#include "tests/support/held_lock.h"

using Clock = std::chrono::steady_clock;

namespace {
double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string userFolder(const std::string& root, const std::string& user) { return root + "/users/" + user; }

// flock(1) holding a lock file for the seconds given, then letting go by itself.
bool holdLockFile(Process& holder, const std::string& path, int seconds) {
  if (!holder.start({.program = "flock", .args = {"-F", "-x", path, "sleep", std::to_string(seconds)}})) return false;
  while (!fileIsLocked(path))
    if (!holder.running()) return false;
  return true;
}

// flock(1) holding the user's files.lock for the seconds given.
bool holdFiles(Process& holder, const std::string& root, const std::string& user, int seconds) {
  return holdLockFile(holder, userFolder(root, user) + "/files.lock", seconds);
}

std::string workshopLock(const std::string& root) { return root + "/workshop/lock"; }

// A program's words through a pipe, as they come: all of them, and when the first came.
struct Heard {
  std::string text;
  double firstWords = -1;
  int code = -1;
};
Heard runHearing(const std::vector<std::string>& line) {
  Heard heard;
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) return heard;
  Process process;
  const auto start = Clock::now();
  const bool started = process.start({.program = line[0], .args = std::vector<std::string>(line.begin() + 1, line.end()),
                                      .descriptors = {{pipe[1], 1}, {pipe[1], 2}}});
  ::close(pipe[1]);
  char buffer[4096];
  for (;;) {
    pollfd ready{pipe[0], POLLIN, 0};
    if (!started || ::poll(&ready, 1, 120000) != 1) break;
    const ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
    if (n <= 0) break;
    if (heard.text.empty()) heard.firstWords = since(start);
    heard.text.append(buffer, size_t(n));
  }
  ::close(pipe[0]);
  heard.code = started ? process.wait("the end of " + line[0]) : -1;
  return heard;
}

double startAs(const std::string& user) {
  setenv("LUMA_STEAM_USER", user.c_str(), 1);
  const auto start = Clock::now();
  if (!SteamAPI_Init()) {
    std::fprintf(stderr, "%s cannot start: %s\n", user.c_str(), SteamAPI_LastInitError());
    std::exit(1);
  }
  return since(start);
}

// A game's start, timed: the seconds up, in milliseconds.
LUMA_CHILD(timedStart) {
  const int ms = int(startAs(child.arg(0)) * 1000);
  child.report(ms);
  child.waitFor('q');
  SteamAPI_Shutdown();
  return 0;
}

struct StoredCount {
  int ok = 0, failed = 0;
  CCallback<StoredCount, UserStatsStored_t> callback;
  StoredCount() {
    callback.Bind(this, &StoredCount::on);
    callback.Register();
  }
  ~StoredCount() { callback.Unregister(); }
  void on(UserStatsStored_t* r) { (r->m_eResult == k_EResultOK ? ok : failed)++; }
};

// The answer to the game's publish of a Workshop item.
struct Published {
  bool done = false;
  EResult result = k_EResultNone;
  CCallResult<Published, RemoteStoragePublishFileResult_t> record;
  void on(RemoteStoragePublishFileResult_t* r, bool) {
    done = true;
    result = r->m_eResult;
  }
};

// Frames at 60 a second while flock holds lockFile; at frame 10 the game asks for its change (ask),
// and the frames go on until it is done, and at least while the lock is held.
struct FrameFigures {
  int frames = 0;
  double longestGap = 0, longestHeld = 0, longestFree = 0, askCall = 0, doneAt = -1;
};
FrameFigures frames(const std::string& lockFile, int holdSeconds, const std::function<void()>& ask,
                    const std::function<bool()>& done) {
  FrameFigures f;
  const auto start = Clock::now();
  auto last = start;
  while (since(start) < holdSeconds + 10 && (f.doneAt < 0 || since(start) < holdSeconds + 1)) {
    const bool held = fileIsLocked(lockFile);
    const auto now = Clock::now();
    f.longestGap = std::max(f.longestGap, std::chrono::duration<double>(now - last).count());
    last = now;
    SteamAPI_RunCallbacks();
    if (f.frames == 10) {
      const auto asked = Clock::now();
      ask();
      f.askCall = since(asked);
    }
    double& longestCalls = held ? f.longestHeld : f.longestFree;
    longestCalls = std::max(longestCalls, std::chrono::duration<double>(Clock::now() - now).count());
    if (done() && f.doneAt < 0) f.doneAt = since(start);
    f.frames++;
    std::this_thread::sleep_until(now + std::chrono::microseconds(16667));
  }
  return f;
}

// An achievement is unlocked and stored, as the engine does.
void storeWhileHeld(const std::string& filesLock, int holdSeconds) {
  StoredCount stored;
  const FrameFigures f = frames(
      filesLock, holdSeconds,
      [] {
        SteamUserStats()->SetAchievement("BENCH_UNLOCK");
        SteamUserStats()->StoreStats();
      },
      [&] { return stored.ok > 0; });
  char when[64] = "NOT STORED";
  if (f.doneAt >= 0) std::snprintf(when, sizeof when, "stored %.3f s after the first frame", f.doneAt);
  std::printf("frames while flock holds the user's files for %d s: %d frames, longest gap %.3f s; longest Steam "
              "calls of a frame %.2f ms while held, %.2f ms after; achievement %s\n",
              holdSeconds, f.frames, f.longestGap, f.longestHeld * 1000, f.longestFree * 1000, when);
}

// A Workshop item is published, as the editor's upload does, from a file of the cloud.
void publishWhileHeld(const std::string& storeLock, int holdSeconds) {
  Published published;
  const char* tag = "map";
  SteamParamStringArray_t tags{&tag, 1};
  const FrameFigures f = frames(
      storeLock, holdSeconds,
      [&] {
        published.record.Set(SteamRemoteStorage()->PublishWorkshopFile(
                                 "maps/bench.map", nullptr, k_lumaAppId, "Bench", "published while the store is held",
                                 k_ERemoteStoragePublishedFileVisibilityPublic, &tags, k_EWorkshopFileTypeCommunity),
                             &published, &Published::on);
      },
      [&] { return published.done; });
  char when[80] = "NO ANSWER";
  if (f.doneAt >= 0)
    std::snprintf(when, sizeof when, "answered (result %d) %.3f s after the first frame", int(published.result), f.doneAt);
  std::printf("frames while flock holds the Workshop store for %d s: %d frames, longest gap %.3f s; the publish call "
              "%.2f ms; longest Steam calls of a frame %.2f ms while held, %.2f ms after; publish %s\n",
              holdSeconds, f.frames, f.longestGap, f.askCall * 1000, f.longestHeld * 1000, f.longestFree * 1000, when);
}

void steamctlWaits(const std::string& steamctl, const std::string& root, const std::string& lockFile,
                   const char* held, const std::vector<std::string>& args, int holdSeconds) {
  Process holder;
  if (!holdLockFile(holder, lockFile, holdSeconds)) return;
  std::vector<std::string> line = {steamctl, "--root", root};
  line.insert(line.end(), args.begin(), args.end());
  const auto start = Clock::now();
  Heard heard = runHearing(line);
  const double ended = since(start);
  holder.wait("flock to let go");
  std::string shown;
  for (const std::string& a : args) shown += " " + a;
  while (!heard.text.empty() && heard.text.back() == '\n') heard.text.pop_back();
  char first[32] = "(none)";
  if (heard.firstWords >= 0) std::snprintf(first, sizeof first, "%.3f s", heard.firstWords);
  std::printf("steamctl%s, flock holding %s for %d s: first words after %s, exit %d after %.3f s:\n  %s\n",
              shown.c_str(), held, holdSeconds, first, heard.code, ended, heard.text.c_str());
}
}  // namespace

int main(int argc, char** argv) {
  runChildIfAsked(argc, argv);
  if (argc == 3 && std::string(argv[1]) == "--start-as") {
    std::printf("%.3f\n", startAs(argv[2]));
    SteamAPI_Shutdown();
    return 0;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: held_files_bench STEAMCTL [HOLD_SECONDS]\n");
    return 2;
  }
  const std::string steamctl = argv[1];
  const int hold = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::string root = "/tmp/luma-held-files-bench-" + std::to_string(getpid());
  setenv("LUMA_STEAM_ROOT", root.c_str(), 1);
  for (const char* user : {"alice", "bob"})
    if (runHearing({steamctl, "--root", root, "user", "add", user}).code != 0) return 1;

  // alice's game starts while her files are held; bob's game starts meanwhile.
  {
    Process holder;
    if (!holdFiles(holder, root, "alice", hold)) return 1;
    const auto start = Clock::now();
    Child alice;
    if (!alice.start(timedStart, {}, {"alice"})) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double bob = startAs("bob");
    SteamAPI_Shutdown();
    const double bobReady = since(start);
    int aliceMs = -1;
    alice.receive(aliceMs, "alice's game to start", hold + 60);
    alice.finish();
    holder.wait("flock to let go");
    std::printf("game start while flock holds alice's files for %d s: alice %.3f s; bob, started 0.3 s later, %.3f s "
                "(ready %.3f s after alice began)\n",
                hold, aliceMs / 1000.0, bob, bobReady);
  }

  // alice's game plays; her files are held while it stores an achievement.
  startAs("alice");
  {
    Process holder;
    if (!holdFiles(holder, root, "alice", hold)) return 1;
    storeWhileHeld(userFolder(root, "alice") + "/files.lock", hold);
    holder.wait("flock to let go");
  }
  // alice publishes her map from the editor while another program holds the Workshop store.
  if (!SteamRemoteStorage()->FileWrite("maps/bench.map", "a map", 5)) return 1;
  runHearing({"mkdir", "-p", root + "/workshop"});
  {
    Process holder;
    if (!holdLockFile(holder, workshopLock(root), hold)) return 1;
    publishWhileHeld(workshopLock(root), hold);
    holder.wait("flock to let go");
  }
  SteamAPI_Shutdown();

  const std::string filesLock = userFolder(root, "alice") + "/files.lock";
  steamctlWaits(steamctl, root, filesLock, "alice's files", {"friend", "add", "alice", "bob"}, hold);
  steamctlWaits(steamctl, root, filesLock, "alice's files", {"--wait", "1", "user", "persona", "alice", "Alicia"}, hold);
  steamctlWaits(steamctl, root, workshopLock(root), "the Workshop store", {"subscribe", "bob", "1"}, hold);
  steamctlWaits(steamctl, root, workshopLock(root), "the Workshop store", {"--wait", "1", "unsubscribe", "bob", "1"},
                hold);

  runHearing({"rm", "-rf", root});
  return 0;
}
