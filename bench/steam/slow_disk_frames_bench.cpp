// The game's frames while it stores achievements and publishes Workshop items on a slow disk. Each
// fsync and fdatasync of the measured process is made slower by slow_sync_shim (preloaded: the
// program starts itself again under it, once for each delay asked). That process is the game: each
// frame is the engine's tv_gaming::runCallbacks with the game's calls in it, at 60 frames a second —
// an achievement unlocked (StoreStats), and a map published and its preview uploaded as the editor
// does (the cloud files written before, as the editor's save does). Prints the longest frame, the
// frames over 20 ms, the frames in which the game's thread waited (gave up the processor: the disk,
// a lock) as against being preempted on a busy machine, and how long the stores took to be answered.
//   slow_disk_frames_bench [SYNC_MS...]       delays of a sync, default 0 20 100
//   slow_disk_frames_bench --shim PATH ...    the shim to preload, when not the one built beside it
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/steam/gaming.h"
#include "steamworks/steam_api.h"

extern char** environ;

using Clock = std::chrono::steady_clock;

namespace {
constexpr int kRounds = 8;
constexpr int kAchievements = 16;
constexpr double kFrameBudgetMs = 20;

double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

struct StoredAnswers {
  int ok = 0, failed = 0;
  CCallback<StoredAnswers, UserStatsStored_t> callback;
  StoredAnswers() {
    callback.Bind(this, &StoredAnswers::on);
    callback.Register();
  }
  ~StoredAnswers() { callback.Unregister(); }
  void on(UserStatsStored_t* r) { (r->m_eResult == k_EResultOK ? ok : failed)++; }
};

// The game's thread's voluntary context switches so far: each one a wait (on the disk, a lock), as
// against being preempted by other work on a busy machine.
long waitsSoFar() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nvcsw;
}

struct Figures {
  std::vector<double> frameMs;
  int framesThatWaited = 0;
  double longestWaitingFrame = 0;
  double longestStoreAnswer = 0, longestUpload = 0;
  int storesAnswered = 0, uploadsDone = 0;
};

// One round: an achievement at frame 5, a publish at frame 10 and its preview once it is published,
// frames until all are answered.
void playRound(int round, StoredAnswers& stored, Figures& f) {
  const int storedBefore = stored.ok + stored.failed;
  Clock::time_point unlockedAt{}, publishedAt{};
  bool uploadDone = false;
  const std::string map = "maps/round" + std::to_string(round) + ".map";
  for (int frame = 0; frame < 60 * 60; frame++) {
    const auto start = Clock::now();
    const long waitsBefore = waitsSoFar();
    gaming.runCallbacks();
    if (frame == 5) {
      unlockedAt = Clock::now();
      gaming.unlockAchievement(round);
    }
    if (frame == 10) {
      publishedAt = Clock::now();
      gaming.publishWorkshopItem(map.c_str(), "ROUND", "A MAP MADE ON A SLOW DISK", 0, "map");
    }
    if (frame > 10 && !uploadDone) {
      const int state = gaming.getUploadStatus();
      if (state == 3) gaming.uploadPreview("preview_map.png", map.c_str(), gaming.getPublishedId());
      if (state == 2 || state == 7 || state == 8) {
        uploadDone = true;
        f.uploadsDone += state == 8;
        f.longestUpload = std::max(f.longestUpload, msSince(publishedAt));
      }
    }
    const bool storeAnswered = frame > 5 && stored.ok + stored.failed > storedBefore;
    if (storeAnswered && f.storesAnswered < round + 1) {
      f.storesAnswered++;
      f.longestStoreAnswer = std::max(f.longestStoreAnswer, msSince(unlockedAt));
    }
    f.frameMs.push_back(msSince(start));
    if (waitsSoFar() != waitsBefore) {
      f.framesThatWaited++;
      f.longestWaitingFrame = std::max(f.longestWaitingFrame, f.frameMs.back());
    }
    if (uploadDone && storeAnswered) break;
    std::this_thread::sleep_until(start + std::chrono::microseconds(16667));
  }
}

// The measured process: runs under the shim.
int measure(const char* delay) {
  char folder[] = "/tmp/luma-slow-disk-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  setenv("LUMA_STEAM_ROOT", folder, 1);
  setenv("LUMA_STEAM_USER", "bench", 1);
  static std::vector<std::string> names;
  for (int i = 0; i < kAchievements; i++) names.push_back("BENCH_" + std::to_string(i));
  for (const std::string& name : names) gaming.addAchievement(name.c_str());
  if (!SteamAPI_Init()) {
    std::fprintf(stderr, "cannot start: %s\n", SteamAPI_LastInitError());
    return 1;
  }
  gaming.initAchievements();
  gaming.runCallbacks();
  ISteamRemoteStorage* cloud = SteamRemoteStorage();
  const std::string picture(12000, 'p');
  std::string map(48000, 'm');
  cloud->FileWrite("preview_map.png", picture.data(), int32_t(picture.size()));
  for (int round = 0; round < kRounds; round++) {
    const std::string name = "maps/round" + std::to_string(round) + ".map";
    map[0] = char('0' + round);
    cloud->FileWrite(name.c_str(), map.data(), int32_t(map.size()));
  }
  // The cost of one such write on this disk, on the frame that asks it (for the report).
  const auto cloudStart = Clock::now();
  cloud->FileWrite("maps/round0.map", map.data(), int32_t(map.size()));
  const double cloudWriteMs = msSince(cloudStart);

  StoredAnswers stored;
  Figures f;
  for (int round = 0; round < kRounds; round++) playRound(round, stored, f);
  const auto quitStart = Clock::now();
  SteamAPI_Shutdown();
  const double quitMs = msSince(quitStart);

  std::vector<double> sorted = f.frameMs;
  std::sort(sorted.begin(), sorted.end());
  const auto over = std::count_if(sorted.begin(), sorted.end(), [](double ms) { return ms > kFrameBudgetMs; });
  std::printf("sync +%4s ms: %4zu frames, longest %7.2f ms, median %5.2f ms, %3ld over %.0f ms, %3d waited "
              "(longest %7.2f ms); stores answered %d/%d (longest %6.1f ms), uploads %d/%d (longest %6.1f ms); "
              "a cloud FileWrite %6.2f ms; shutdown %6.2f ms\n",
              delay, sorted.size(), sorted.back(), sorted[sorted.size() / 2], long(over), kFrameBudgetMs,
              f.framesThatWaited, f.longestWaitingFrame, f.storesAnswered, kRounds, f.longestStoreAnswer,
              f.uploadsDone, kRounds, f.longestUpload, cloudWriteMs, quitMs);
  std::fflush(stdout);
  std::string remove = std::string("rm -rf ") + folder;
  return std::system(remove.c_str()) == 0 ? 0 : 1;
}

// Runs this program again under the shim with the delay given; its exit code.
int runUnderShim(const char* self, const std::string& shim, const char* delay) {
  std::vector<std::string> entries;
  for (char** e = environ; *e; e++)
    if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0 && std::strncmp(*e, "LUMA_BENCH_SYNC_MS=", 19) != 0)
      entries.push_back(*e);
  entries.push_back("LD_PRELOAD=" + shim);
  entries.push_back(std::string("LUMA_BENCH_SYNC_MS=") + delay);
  std::vector<char*> env;
  for (std::string& entry : entries) env.push_back(entry.data());
  env.push_back(nullptr);
  char* args[] = {const_cast<char*>(self), const_cast<char*>("--measure"), const_cast<char*>(delay), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, self, nullptr, nullptr, args, env.data()) != 0) return 1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--measure") == 0) return measure(argv[2]);
  std::string shim = LUMA_SLOW_SYNC_SHIM;
  std::vector<const char*> delays;
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--shim") == 0 && i + 1 < argc)
      shim = argv[++i];
    else
      delays.push_back(argv[i]);
  }
  if (delays.empty()) delays = {"0", "20", "100"};
  std::printf("%d rounds of an achievement stored and a map published with its preview, frames at 60 a second\n",
              kRounds);
  std::fflush(stdout);
  int failures = 0;
  for (const char* delay : delays) failures += runUnderShim("/proc/self/exe", shim, delay) != 0;
  return failures == 0 ? 0 : 1;
}
