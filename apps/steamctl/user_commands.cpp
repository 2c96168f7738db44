// steamctl users, user ..., achievements ...
#include <sodium.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "apps/steamctl/commands.h"
#include "steamworks/disk_files.h"
#include "steamworks/friends_store.h"
#include "steamworks/stats_store.h"
#include "steamworks/user_lock.h"

using namespace steamlocal;

namespace {
void printMade(const Profile& p, const char* how) {
  std::printf("made user %s%s: account %u, id %llu, persona \"%s\"\n", p.name.c_str(), how, p.account,
              (unsigned long long)p.steamId().ConvertToUint64(), p.persona.c_str());
}
}  // namespace

int cmdUsers(const std::string& root, const Args& args) {
  if (!args.empty()) return usage();
  std::vector<std::string> users = listUsers(root);
  if (users.empty()) std::printf("no users in %s (make one with: steamctl user add NAME)\n", root.c_str());
  int damaged = 0;
  for (const std::string& name : users) {
    Profile p;
    KeyPair keys;
    std::string error;
    if (!loadProfile(root, name, p, error) || !loadKeys(p, keys, error)) {
      std::printf("%-16s DAMAGED\n", name.c_str());
      warn(error);
      damaged++;
      continue;
    }
    sodium_memzero(&keys, sizeof keys);
    std::printf("%-16s account %-10u id %llu  persona \"%s\"%s\n", name.c_str(), p.account,
                (unsigned long long)p.steamId().ConvertToUint64(), p.persona.c_str(),
                gameRunning(root, name) ? "  (playing)" : "");
  }
  // Two users with one identity: one of them holds the other's files (copied by hand, or restored
  // from the wrong backup), and friends cannot tell them apart.
  const std::vector<std::string> shared = sharedIdentities(root);
  for (const std::string& pair : shared)
    warn(pair + ": one of them holds the other's identity; put that user's own profile and keys back from a backup");
  return damaged || !shared.empty() ? 1 : 0;
}

int cmdUser(const std::string& root, const Args& args) {
  if (args.size() < 2) return usage();
  const std::string& action = args[0];
  const std::string& name = args[1];
  Profile p;
  std::string error;
  if (action == "add") {
    if (args.size() > 3) return usage();
    if (!validUserName(name)) return fail("bad user name \"" + name + "\" (1 to 32 of A-Z a-z 0-9 . _ -)");
    if (!createProfile(root, name, args.size() == 3 ? args[2] : std::string(), p, error)) return fail(error);
    printMade(p, "");
    return 0;
  }
  if (action == "anew") {
    if (args.size() > 3) return usage();
    std::vector<std::string> ended;
    const bool made = startUserAnew(root, name, args.size() == 3 ? args[2] : std::string(), p, ended, error);
    for (const std::string& line : ended) std::printf("%s\n", line.c_str());
    if (!made) return fail(error);
    printMade(p, " anew");
    std::printf("friends befriend the new account again: steamctl friend add, or for friends on other machines "
                "a new invitation (steamctl friend invite %s HOST:PORT)\n",
                name.c_str());
    return 0;
  }
  if (action == "repair") {
    if (args.size() != 2) return usage();
    std::string done;
    if (!repairUser(root, name, done, error)) return fail(error);
    std::printf("%s", done.empty() ? ("the files of " + name + " are sound\n").c_str() : done.c_str());
    return 0;
  }
  if (args.size() != 3) return usage();
  if (!loadProfile(root, name, p, error)) return fail(error);
  UserFilesLock lock(p.folder);
  if (!lock.held()) return fail(lock.why());
  if (!loadProfile(root, name, p, error)) return fail(error);  // as it is now, under the lock
  if (action == "persona") {
    if (!validPersonaName(args[2])) return fail("bad persona name (1 to 64 printable characters)");
    p.persona = args[2];
  } else if (action == "listen") {
    std::string why;
    if (!checkListenAddress(args[2], why)) return fail("bad address \"" + args[2] + "\": " + why);
    p.listen = args[2];
  } else {
    return usage();
  }
  if (!saveProfile(p, error)) return fail(error);
  std::printf("user %s: persona \"%s\", listens on %s\n", name.c_str(), p.persona.c_str(), p.listen.c_str());
  return 0;
}

int cmdAchievements(const std::string& root, const Args& args) {
  bool reset = !args.empty() && args[0] == "reset";
  size_t first = reset ? 1 : 0;
  if (args.size() < first + 1 || args.size() > first + (reset ? 2 : 1)) return usage();
  Profile p;
  std::string error;
  if (!loadProfile(root, args[first], p, error)) return fail(error);
  std::string path = p.folder + "/stats/" + std::to_string(k_lumaAppId);
  // A listing reads a file that is only ever replaced whole: no lock. A reset checks that the game
  // is not running and changes the file in one step under the lock, which the game also holds to
  // read its achievements: a game that starts meanwhile reads them after the reset.
  std::unique_ptr<UserFilesLock> lock;
  if (reset) {
    lock = std::make_unique<UserFilesLock>(p.folder);
    if (!lock->held()) return fail(lock->why());
    // The running game keeps its own copy and would write it back over a reset; a game with friends
    // off too, so its presence (where friends reach it) cannot tell.
    if (gameRunning(root, p.name)) return fail("user " + p.name + " is playing; reset when the game is closed");
  }
  StatsStore stats;
  if (!stats.load(path)) return fail("damaged achievements file " + path + " (it cannot be read)");
  std::string damaged;
  for (size_t line : stats.damagedLines()) damaged += (damaged.empty() ? "" : ", ") + std::to_string(line);
  if (!damaged.empty())
    warn("damaged achievements file " + path + ": line" + (stats.damagedLines().size() > 1 ? "s " : " ") + damaged +
         " name no achievement (NAME=0 or NAME=1); they are kept as they are");
  if (!reset) {
    int unlocked = 0;
    for (const auto& [name, achieved] : stats.all()) {
      std::printf("%-32s %s\n", name.c_str(), achieved ? "unlocked" : "locked");
      unlocked += achieved;
    }
    std::printf("%d of %zu unlocked\n", unlocked, stats.all().size());
    return damaged.empty() ? 0 : 1;
  }
  if (args.size() == 3) {
    if (!StatsStore::validName(args[2].c_str())) return fail("bad achievement name");
    // Only an achievement the user has: a misspelt name would otherwise be added and "reset".
    if (!stats.all().count(args[2]))
      return fail("user " + p.name + " has no achievement \"" + args[2] + "\" (steamctl achievements " + p.name +
                  " lists them)");
    stats.set(args[2], false);
  } else {
    stats.clearAll();
  }
  if (!stats.save()) return fail("cannot write " + path + " (" + std::strerror(errno) + ")");
  std::printf("achievements of %s reset\n", p.name.c_str());
  return 0;
}
