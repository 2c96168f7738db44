// steamctl friend ...
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "apps/steamctl/commands.h"
#include "steamworks/disk_files.h"
#include "steamworks/friends_store.h"

using namespace steamlocal;

namespace {
// OTHER as a user of this root, or a 64-bit id.
bool resolveOther(const std::string& root, const Profile& self, const std::string& other, CSteamID& id) {
  Profile p;
  std::string error;
  if (loadProfile(root, other, p, error)) {
    id = p.steamId();
    return true;
  }
  char* end = nullptr;
  unsigned long long v = std::strtoull(other.c_str(), &end, 10);
  id = CSteamID(v);
  return !other.empty() && end && !*end && id.IsValid();
}
}  // namespace

int cmdFriend(const std::string& root, const Args& args) {
  if (args.size() < 2) return usage();
  const std::string& action = args[0];
  Profile self;
  std::string error;
  if (!loadProfile(root, args[1], self, error)) return fail(error);

  if (action == "add" && args.size() == 3) {
    bool made = false;
    if (!addLocalFriend(root, args[1], args[2], made, error)) return fail(error);
    if (made)
      std::printf("%s and %s are friends\n", args[1].c_str(), args[2].c_str());
    else
      std::printf("%s asked %s; they become friends when %s runs: steamctl friend add %s %s\n", args[1].c_str(),
                  args[2].c_str(), args[2].c_str(), args[2].c_str(), args[1].c_str());
    return 0;
  }
  if (action == "list" && args.size() == 2) {
    for (const FriendRecord& f : loadFriends(self)) {
      std::printf("%llu  \"%s\"  %s\n", (unsigned long long)f.id.ConvertToUint64(), f.persona.c_str(),
                  f.localUser.empty() ? ("at " + f.address).c_str() : ("user " + f.localUser).c_str());
    }
    for (const std::string& asked : pendingRequests(self)) std::printf("asked %s (waiting for them)\n", asked.c_str());
    return 0;
  }
  if (action == "remove" && args.size() == 3) {
    CSteamID id;
    FriendRecord record;
    if (!resolveOther(root, self, args[2], id) || !findFriend(self, id, record))
      return fail(args[2] + " is not a friend of " + self.name);
    removeFriend(self, id);
    Profile other;
    if (!record.localUser.empty() && loadProfile(root, record.localUser, other, error)) removeFriend(other, self.steamId());
    std::printf("%s and %s are no longer friends\n", self.name.c_str(), args[2].c_str());
    return 0;
  }
  if (action == "invite" && args.size() == 3) {
    std::string host;
    uint16_t port = 0;
    if (!parseAddress(args[2], host, port) || port == 0)
      return fail("bad address \"" + args[2] + "\" (the HOST:PORT where this user's game listens, see: steamctl user listen)");
    KeyPair keys;
    if (!loadKeys(self, keys, error)) return fail(error);
    std::printf("%s\n", makeInvitation(self, keys, args[2]).c_str());
    sodium_memzero(&keys, sizeof keys);
    return 0;
  }
  if (action == "accept" && args.size() == 3) {
    FriendRecord record;
    if (!parseInvitation(args[2], record, error)) return fail(error);
    if (record.id == self.steamId()) return fail("that is " + self.name + "'s own invitation");
    if (!saveFriend(self, record, error)) return fail(error);
    std::printf("%s now counts \"%s\" (%llu at %s) as a friend; the friend must accept %s's invitation too\n",
                self.name.c_str(), record.persona.c_str(), (unsigned long long)record.id.ConvertToUint64(),
                record.address.c_str(), self.name.c_str());
    return 0;
  }
  return usage();
}
