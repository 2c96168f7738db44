// The client's own files under a user's folder, damaged or written by hand: the profile, the key
// pair, a friend record, the presence of a running game, and a friend's invitation text. The first
// byte picks the file; the rest is its content. Whatever is accepted is in range.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "steamworks/disk_files.h"
#include "steamworks/friends_store.h"
#include "steamworks/profile.h"

using namespace steamlocal;

namespace {
struct Setup {
  std::string root;
  Profile user;
  Setup() {
    const char* base = std::getenv("LUMA_STEAM_ROOT");
    root = std::string(base ? base : "/tmp/luma-fuzz-steam") + "/users-" + std::to_string(getpid());
    removeTree(root);
    makeFolders(root);
    std::string error;
    if (!openProfile(root, "fuzz", user, error)) __builtin_trap();
    makeFolders(user.folder + "/friends", 0700);
    // A running game's lock, so that its presence file is read at all.
    if (takeLock(user.folder + "/lock", true, false) < 0) __builtin_trap();
  }
};

void put(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) __builtin_trap();
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

void checkFriend(const FriendRecord& r) {
  std::string host;
  uint16_t port;
  if (!r.id.IsValid()) __builtin_trap();
  if (!validPersonaName(r.persona)) __builtin_trap();
  if (!r.localUser.empty() && !validUserName(r.localUser)) __builtin_trap();
  if (!r.address.empty() && !parseAddress(r.address, host, port)) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup s;
  if (size < 1) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string error;
  switch (data[0] % 5) {
    case 0: {
      put(s.user.folder + "/profile", text);
      Profile p;
      if (loadProfile(s.root, "fuzz", p, error)) {
        std::string host;
        uint16_t port;
        if (p.account == 0 || p.account > 0x7fffffffu || !validPersonaName(p.persona) ||
            !parseAddress(p.listen, host, port))
          __builtin_trap();
      } else if (error.empty()) {
        __builtin_trap();
      }
      break;
    }
    case 1: {
      put(s.user.folder + "/keys", text);
      KeyPair keys;
      if (!loadKeys(s.user, keys, error) && error.empty()) __builtin_trap();
      break;
    }
    case 2: {
      put(s.user.folder + "/friends/1234", text);
      for (const FriendRecord& r : loadFriends(s.user)) {
        checkFriend(r);
        if (r.id.GetAccountID() != 1234) __builtin_trap();  // a record is only found under its own number
      }
      FriendRecord r;
      if (findFriend(s.user, CSteamID::fromAccount(1234), r)) checkFriend(r);
      break;
    }
    case 3: {
      put(s.user.folder + "/presence", text);
      Presence p = readPresence(s.root, "fuzz");
      if (p.running && (p.app == 0 || p.port == 0)) __builtin_trap();
      break;
    }
    case 4: {
      FriendRecord r;
      if (parseInvitation(text, r, error)) checkFriend(r);
      else if (error.empty()) __builtin_trap();
      break;
    }
  }
  return 0;
}
