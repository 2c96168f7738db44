// Figures of the game beside another program that holds its user's files (files.lock, held by
// flock(1) for a few seconds): how long the game takes to start, and another user's game meanwhile;
// the longest gap between two frames when the game stores an achievement; and what a steamctl change
// says while it waits, and when. This process is the game: the client runs on its own thread, as in
// the program. Helper processes are started by exec: flock(1), steamctl, and this program again.
//   held_files_bench STEAMCTL [HOLD_SECONDS]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "steamworks/disk_files.h"
#include "steamworks/steam_api.h"

extern char** environ;

using Clock = std::chrono::steady_clock;

namespace {
double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Child {
  pid_t pid = -1;
  int output = -1;  // its stdout and stderr, when asked for
};

Child spawn(const std::vector<std::string>& args, bool capture) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int fds[2] = {-1, -1};
  if (capture && pipe2(fds, O_CLOEXEC) == 0) {
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  }
  Child child;
  if (posix_spawnp(&child.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) child.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (fds[1] >= 0) close(fds[1]);
  child.output = fds[0];
  return child;
}

// Its exit status, or -1 when it did not end within the seconds given (it is killed then).
int finish(Child& child, double seconds) {
  const auto start = Clock::now();
  int status = 0;
  while (waitpid(child.pid, &status, WNOHANG) == 0) {
    if (since(start) > seconds) {
      kill(child.pid, SIGKILL);
      waitpid(child.pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// What the child writes, until it closes its end; firstWords gets the time of its first byte.
std::string readAll(Child& child, Clock::time_point start, double* firstWords) {
  std::string text;
  char buffer[4096];
  for (;;) {
    pollfd ready{child.output, POLLIN, 0};
    if (poll(&ready, 1, 60000) != 1) break;
    const ssize_t n = read(child.output, buffer, sizeof buffer);
    if (n <= 0) break;
    if (text.empty() && firstWords) *firstWords = since(start);
    text.append(buffer, size_t(n));
  }
  close(child.output);
  return text;
}

// flock(1) holding the user's files.lock for the seconds given; returns once it holds it.
Child holdFiles(const std::string& root, const std::string& user, int seconds) {
  const std::string folder = root + "/users/" + user, marker = folder + "/held-" + std::to_string(getpid());
  unlink(marker.c_str());
  Child holder = spawn({"flock", "-x", folder + "/files.lock", "-c",
                        "touch " + marker + "; sleep " + std::to_string(seconds)}, false);
  while (access(marker.c_str(), F_OK) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  unlink(marker.c_str());
  return holder;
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

// Frames at 60 a second; at frame 10 an achievement is unlocked and stored, as the engine does.
void frames(const std::string& filesLock, int holdSeconds) {
  StoredCount stored;
  const auto start = Clock::now();
  auto last = start;
  double longest = 0, longestHeld = 0, longestFree = 0, storedAt = -1;
  int frame = 0;
  while (since(start) < holdSeconds + 10 && (storedAt < 0 || since(start) < holdSeconds + 1)) {
    const bool held = steamlocal::isLocked(filesLock);
    const auto now = Clock::now();
    longest = std::max(longest, std::chrono::duration<double>(now - last).count());
    last = now;
    SteamAPI_RunCallbacks();
    if (frame == 10) {
      SteamUserStats()->SetAchievement("BENCH_UNLOCK");
      SteamUserStats()->StoreStats();
    }
    double& longestCalls = held ? longestHeld : longestFree;
    longestCalls = std::max(longestCalls, std::chrono::duration<double>(Clock::now() - now).count());
    if (stored.ok && storedAt < 0) storedAt = since(start);
    frame++;
    std::this_thread::sleep_until(now + std::chrono::microseconds(16667));
  }
  std::printf("frames while flock holds the user's files for %d s: %d frames, longest gap %.3f s; longest Steam "
              "calls of a frame %.2f ms while held, %.2f ms after; achievement %s\n",
              holdSeconds, frame, longest, longestHeld * 1000, longestFree * 1000,
              storedAt < 0 ? "NOT STORED" : ("stored " + std::to_string(storedAt).substr(0, 5) + " s after the first frame").c_str());
}

void steamctlWaits(const std::string& steamctl, const std::string& root, const std::vector<std::string>& args,
                   int holdSeconds) {
  Child holder = holdFiles(root, "alice", holdSeconds);
  std::vector<std::string> line = {steamctl, "--root", root};
  line.insert(line.end(), args.begin(), args.end());
  const auto start = Clock::now();
  Child ctl = spawn(line, true);
  double firstWords = -1;
  std::string said = readAll(ctl, start, &firstWords);
  const int status = finish(ctl, 120);
  const double ended = since(start);
  finish(holder, holdSeconds + 30);
  std::string shown;
  for (const std::string& a : args) shown += " " + a;
  while (!said.empty() && said.back() == '\n') said.pop_back();
  std::printf("steamctl%s, flock holding alice's files for %d s: first words after %s, exit %d after %.3f s:\n  %s\n",
              shown.c_str(), holdSeconds, firstWords < 0 ? "(none)" : (std::to_string(firstWords).substr(0, 5) + " s").c_str(),
              status, ended, said.c_str());
}
}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--start-as") {
    std::printf("%.3f", startAs(argv[2]));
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
  for (const char* user : {"alice", "bob"}) {
    Child made = spawn({steamctl, "--root", root, "user", "add", user}, true);
    readAll(made, Clock::now(), nullptr);
    if (finish(made, 60) != 0) return 1;
  }

  // alice's game starts while her files are held; bob's game starts meanwhile.
  {
    Child holder = holdFiles(root, "alice", hold);
    const auto start = Clock::now();
    Child alice = spawn({argv[0], "--start-as", "alice"}, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double bob = startAs("bob");
    SteamAPI_Shutdown();
    const double bobEnded = since(start);
    const std::string aliceTime = readAll(alice, start, nullptr);
    finish(alice, 120);
    finish(holder, hold + 30);
    std::printf("game start while flock holds alice's files for %d s: alice %s s; bob, started 0.3 s later, %.3f s "
                "(ready %.3f s after alice began)\n",
                hold, aliceTime.c_str(), bob, bobEnded);
  }

  // alice's game plays; her files are held while it stores an achievement.
  startAs("alice");
  {
    Child holder = holdFiles(root, "alice", hold);
    frames(root + "/users/alice/files.lock", hold);
    finish(holder, hold + 30);
  }
  SteamAPI_Shutdown();

  steamctlWaits(steamctl, root, {"friend", "add", "alice", "bob"}, hold);
  steamctlWaits(steamctl, root, {"--wait", "1", "user", "persona", "alice", "Alicia"}, hold);

  Child clean = spawn({"rm", "-rf", root}, false);
  finish(clean, 60);
  return 0;
}
