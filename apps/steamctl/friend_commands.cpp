// steamctl friend ...
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "apps/steamctl/commands.h"
#include "steamworks/disk_files.h"
#include "steamworks/friends_store.h"
#include "steamworks/user_lock.h"

using namespace steamlocal;

namespace {
// OTHER as a user of this root, or a 64-bit id.
bool resolveOther(const std::string& root, const std::string& other, CSteamID& id, std::string& user) {
  // A name that loads as a profile of this root wins; only otherwise is OTHER read as a number.
  Profile p;
  std::string error;
  if (loadProfile(root, other, p, error)) {
    id = p.steamId();
    user = p.name;
    return true;
  }
  char* end = nullptr;
  unsigned long long v = std::strtoull(other.c_str(), &end, 10);
  id = CSteamID(v);
  // Accepts only decimal digits with nothing after the number and an id that is valid; user is
  // left untouched in this case.
  return !other.empty() && other[0] >= '0' && other[0] <= '9' && end && !*end && id.IsValid();
}

// For tests only: with this variable set, a friendship change stops between its two records,
// says so on stderr and waits there to be killed.
BetweenRecords testStopBetweenRecords() {
  // Without the variable it returns an empty BetweenRecords value.
  if (!std::getenv("LUMA_STEAMCTL_TEST_STOP_BETWEEN_FRIEND_RECORDS")) return {};
  return [] {
    std::fprintf(stderr, "steamctl: stopped between the friend records\n");
    std::fflush(stderr);
    // pause returns after each caught signal, so the loop keeps waiting until a signal ends the
    // process.
    for (;;) pause();
  };
}

int listFriends(const std::string& root, const Profile& self) {
  int damaged = 0;
  for (const FriendRecord& f : loadFriends(self)) {
    // A local friend counts as half made when the other user's files hold no record back to self,
    // as after a change stopped between its two records.
    const bool half = !f.localUser.empty() && !holdsFriendRecord(root, f.localUser, self.steamId());
    std::printf("%llu  \"%s\"  %s%s\n", (unsigned long long)f.id.ConvertToUint64(), f.persona.c_str(),
                f.localUser.empty() ? ("at " + f.address).c_str() : ("user " + f.localUser).c_str(),
                half ? "  (half made: steamctl friend add or friend remove completes it)" : "");
  }
  for (const std::string& asked : pendingRequests(self)) std::printf("asked %s (waiting for them)\n", asked.c_str());
  for (const std::string& asker : requestsMadeTo(root, self.name))
    std::printf("asked by %s (steamctl friend add %s %s agrees)\n", asker.c_str(), self.name.c_str(), asker.c_str());
  for (const std::string& file : damagedFriendRecords(self)) {
    warn("damaged friend record " + self.folder + "/friends/" + file);
    damaged++;
  }
  // Exit status 1 when any friend record was damaged, though the listing is still printed in full.
  return damaged ? 1 : 0;
}
}  // namespace

int cmdFriend(const std::string& root, const Args& args) {
  if (args.size() < 2) return usage();
  const std::string& action = args[0];
  Profile self;
  std::string error;
  // Every action names USER as args[1], so that profile is loaded before the action is checked; an
  // unknown USER fails even for a bad action.
  if (!loadProfile(root, args[1], self, error)) return fail(error);

  if (action == "add" && args.size() == 3) {
    bool made = false;
    // made is false when only a request was recorded, because OTHER has not yet asked USER in
    // turn.
    if (!addLocalFriend(root, args[1], args[2], made, error, testStopBetweenRecords())) return fail(error);
    if (made)
      std::printf("%s and %s are friends\n", args[1].c_str(), args[2].c_str());
    else
      std::printf("%s asked %s; they become friends when %s runs: steamctl friend add %s %s\n", args[1].c_str(),
                  args[2].c_str(), args[2].c_str(), args[2].c_str(), args[1].c_str());
    return 0;
  }
  if (action == "list" && args.size() == 2) return listFriends(root, self);
  if (action == "remove" && args.size() == 3) {
    CSteamID id;
    std::string user;
    FriendRecord record;
    if (!resolveOther(root, args[2], id, user)) return fail(args[2] + " is not a friend of " + self.name);
    // A stored record of a local user names the user to update, however OTHER was given, e.g. as a
    // 64-bit id.
    if (findFriend(self, id, record) && !record.localUser.empty()) user = record.localUser;
    bool found = false;
    if (!endFriendship(root, self, id, user, found, error, testStopBetweenRecords())) return fail(error);
    // found false means there was no friendship to end.
    if (!found) return fail(args[2] + " is not a friend of " + self.name);
    std::printf("%s and %s are no longer friends\n", self.name.c_str(), args[2].c_str());
    return 0;
  }
  if (action == "invite" && args.size() == 3) {
    std::string why;
    if (!checkReachableAddress(args[2], why))
      return fail("bad address \"" + args[2] + "\": " + why +
                  " (the HOST:PORT where this user's game listens, see: steamctl user listen)");
    KeyPair keys;
    if (!loadKeys(self, keys, error)) return fail(error);
    std::printf("%s\n", makeInvitation(self, keys, args[2]).c_str());
    // The key pair is wiped from memory once the invitation text is made.
    sodium_memzero(&keys, sizeof keys);
    return 0;
  }
  if (action == "accept" && args.size() == 3) {
    FriendRecord record;
    std::string why;
    if (!parseInvitation(args[2], record, error)) return fail(error);
    if (!checkReachableAddress(record.address, why))
      return fail("the invitation's address " + record.address + " cannot be reached: " + why);
    // Refuses USER's own invitation, which would make USER a friend of itself.
    if (record.id == self.steamId()) return fail("that is " + self.name + "'s own invitation");
    // The lock is taken only for the save; the invitation was parsed and checked without it.
    UserFilesLock lock(self.folder);
    if (!lock.held()) return fail(lock.why());
    if (!saveFriend(self, record, error)) return fail(error);
    std::printf("%s now counts \"%s\" (%llu at %s) as a friend; the friend must accept %s's invitation too\n",
                self.name.c_str(), record.persona.c_str(), (unsigned long long)record.id.ConvertToUint64(),
                record.address.c_str(), self.name.c_str());
    return 0;
  }
  return usage();
}
