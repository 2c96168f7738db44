#include "steamworks/profile.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "steamworks/disk_files.h"
#include "steamworks/friends_store.h"
#include "steamworks/identity_files.h"
#include "steamworks/user_lock.h"
#include "sys/files/temp_files.h"

namespace steamlocal {

namespace {
// The folder a new user's files are written in before it is renamed into place.
const char kMakingPrefix[] = ".making-";

bool createKeys(const std::string& folder, std::string& error) {
  KeyPair keys;
  crypto_sign_keypair(keys.publicKey, keys.secretKey);
  std::string text = keysText(keys);
  sodium_memzero(&keys, sizeof keys);
  bool ok = writeWithCopy(folder + "/keys", text, 0600);
  sodium_memzero(text.data(), text.size());
  if (!ok) error = "cannot write the key pair in " + folder + " (" + std::strerror(errno) + ")";
  return ok;
}

std::string because() { return std::string(" (") + std::strerror(errno) + ")"; }
}  // namespace

ClientSetting steamRootSetting() {
  if (const char* root = std::getenv("LUMA_STEAM_ROOT"); root && *root) return {root, "set by LUMA_STEAM_ROOT"};
  const std::string under = "/luma-steam";
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
    return {xdg + under, "made from XDG_DATA_HOME"};
  if (const char* home = std::getenv("HOME"); home && *home) return {home + ("/.local/share" + under), "made from HOME"};
  if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
    return {pw->pw_dir + ("/.local/share" + under), "made from the home folder"};
  return {"./.local/share" + under, "made from the working folder"};
}

ClientSetting steamUserSetting() {
  if (const char* user = std::getenv("LUMA_STEAM_USER"); user && *user) return {user, "set by LUMA_STEAM_USER"};
  if (passwd* pw = getpwuid(getuid()); pw && pw->pw_name) return {pw->pw_name, "taken from the login name"};
  if (const char* user = std::getenv("USER"); user && *user) return {user, "taken from USER"};
  return {"player", "the default"};
}

bool validUserName(const std::string& name) {
  if (name.empty() || name.size() > 32 || name[0] == '.' || name[0] == '-') return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
              c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool validPersonaName(const std::string& persona) {
  if (persona.empty() || persona.size() > 64) return false;
  for (unsigned char c : persona)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

std::string userFolder(const std::string& root, const std::string& name) { return root + "/users/" + name; }

namespace {
// A damaged identity file: said in error, and in parts in off when it is asked for.
ProfileState damaged(const FriendsOff& fault, std::string& error, FriendsOff* off) {
  error = fault.text();
  if (off) *off = fault;
  return ProfileState::damaged;
}
}  // namespace

ProfileState readProfile(const std::string& root, const std::string& name, Profile& profile, std::string& error,
                         FriendsOff* off) {
  if (!validUserName(name)) {
    error = "bad user name \"" + name + "\" (1 to 32 of A-Z a-z 0-9 . _ -, not starting with . or -)";
    return ProfileState::missing;
  }
  profile = Profile();
  profile.name = name;
  profile.folder = userFolder(root, name);
  const std::string path = profile.folder + "/profile";
  Profile copy;
  std::string text;
  if (!readWholeFile(path, text, 65536)) {
    if (!fileExists(path)) {
      if (!anyIdentityFile(profile.folder)) {
        const std::string otherFiles = otherUserFilesIn(profile.folder);
        if (!otherFiles.empty()) {
          if (off) *off = FriendsOff{k_ESteamFriendsOffIdentityLost, profile.folder, name, "", false};
          error = lostIdentityText(name, profile.folder, otherFiles);
          return ProfileState::damaged;
        }
        error = "no user \"" + name + "\" in " + root;
        return ProfileState::missing;
      }
      return damaged({k_ESteamFriendsOffProfileMissing, path, "", name, readProfileCopy(profile.folder, name, copy)},
                     error, off);
    }
    return damaged({k_ESteamFriendsOffProfileUnreadable, path, "", name, readProfileCopy(profile.folder, name, copy)},
                   error, off);
  }
  std::string badAccount;
  const ESteamFriendsOff fault = parseProfileText(text, profile, &badAccount);
  if (fault != k_ESteamFriendsOn)
    return damaged({fault, path, badAccount, name, readProfileCopy(profile.folder, name, copy)}, error, off);
  return ProfileState::good;
}

bool saveProfile(const Profile& profile, std::string& error) {
  if (!writeWithCopy(profile.folder + "/profile", profileText(profile), 0644)) {
    error = "cannot write " + profile.folder + "/profile" + because();
    return false;
  }
  return true;
}

namespace {
// Moves the four files of a new user from the folder they were written in into the user's folder
// that is there already (with no identity in it: a game's saves, say), never over a file.
bool moveInOneByOne(const std::string& made, const std::string& folder, std::string& error) {
  for (const char* file : kIdentityFiles) {
    const std::string from = made + "/" + file, to = folder + "/" + file;
    int moved = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (moved != 0 && errno == EINVAL) {
      // A file system without that rename: a link is never made over a file either.
      moved = ::link(from.c_str(), to.c_str());
      if (moved == 0) ::unlink(from.c_str());
    }
    if (moved != 0) {
      error = "cannot put " + to + " in place" + because();
      return false;
    }
  }
  tempfiles::syncFolderOf(folder + "/profile");
  return true;
}

// Makes a user that has no identity file yet, under the root's lock. Its files are written in a
// folder of their own that is then renamed into place, so that a user is made whole or not at all.
bool makeUser(const std::string& root, Profile& profile, std::string& error) {
  const std::string users = root + "/users";
  // Only ever made under the root's lock, which this process holds: what is there is a dead one's.
  for (const std::string& name : listFolder(users))
    if (name.rfind(kMakingPrefix, 0) == 0) removeTree(users + "/" + name);
  std::string made = users + "/" + kMakingPrefix + profile.name + "-XXXXXX";
  if (!::mkdtemp(made.data())) {
    error = "cannot make a folder in " + users + because();
    return false;
  }
  Profile staged = profile;
  staged.folder = made;
  bool ok = createKeys(made, error) && saveProfile(staged, error);
  if (ok && ::rename(made.c_str(), profile.folder.c_str()) == 0) {
    tempfiles::syncFolderOf(profile.folder);
  } else if (ok) {
    ok = (errno == ENOTEMPTY || errno == EEXIST) && moveInOneByOne(made, profile.folder, error);
    if (!ok && error.empty()) error = "cannot make the profile folder " + profile.folder + because();
  }
  removeTree(made);
  return ok;
}

// What openOrMake does with the user it finds.
enum class Making {
  firstUse,  // the game's start: opens the user, or makes one where there is none
  onlyNew,   // steamctl user add: makes one where there is none, else refuses
  anew,      // steamctl user anew: makes one only where the identity is lost, else refuses
};

bool identityLost(const std::string& folder) { return !anyIdentityFile(folder) && !otherUserFilesIn(folder).empty(); }

// Why openOrMake does not make the user it found in state: error is readProfile's say on it.
std::string refusal(const std::string& root, const std::string& name, Making making, ProfileState state,
                    const std::string& error) {
  if (making == Making::onlyNew)
    return "user " + name + " already exists" + (state == ProfileState::damaged ? ", with a " + error : std::string());
  if (state == ProfileState::missing)
    return "no files of user " + name + " in " + root + " to start anew: steamctl user add " + name + " makes the user";
  if (state == ProfileState::good) return "user " + name + " has a sound identity: there is nothing to start anew";
  return "user " + name + " has an identity file left, so it is repaired, not started anew: " + error;
}

// Opens the user or makes it (with the given persona, the name when empty), as making says. The
// root's lock is held only here: never while waiting for a user's lock.
bool openOrMake(const std::string& root, const std::string& name, const std::string& persona, Making making,
                Profile& profile, std::string& error, ProfileState& state, FriendsOff* off = nullptr) {
  if (sodium_init() < 0) {
    error = "the crypto library cannot start";
    return false;
  }
  if (!makeFolders(root + "/users", 0700)) {
    error = "cannot make the Steam root " + root;
    return false;
  }
  // Account ids are handed out under the root's lock so that two first starts never share one,
  // and one name is made once.
  const int lock = takeRootLock(root + "/accounts.lock", error);
  if (lock < 0) return false;
  state = readProfile(root, name, profile, error, off);
  const bool make = making == Making::anew ? identityLost(userFolder(root, name)) : state == ProfileState::missing;
  if (!make) {
    closeLock(lock);
    if (making == Making::firstUse) return state == ProfileState::good;
    error = refusal(root, name, making, state, error);
    return false;
  }
  error.clear();
  profile = Profile();
  profile.name = name;
  profile.folder = userFolder(root, name);
  profile.persona = persona.empty() ? name : persona;
  profile.listen = kDefaultListen;
  // Random ids keep users of different machines apart when they become friends.
  do {
    profile.account = (randombytes_random() & 0x7fffffffu);
  } while (profile.account == 0 || !usersNamingAccount(root, profile.account).empty());
  const bool ok = makeUser(root, profile, error);
  closeLock(lock);
  state = ok ? ProfileState::good : ProfileState::missing;
  return ok;
}

// A profile written by hand (to set up a user without steamctl): no copy of it, no key pair nor a
// copy of one, no friends, and no user of the root who knows its account. Nobody can know such a user
// by a key yet, so it may get its first key pair. Any other user missing its key pair is damaged.
bool writtenByHand(const std::string& root, const Profile& profile) {
  struct stat st;
  for (const char* file : {"/keys", "/keys.copy", "/profile.copy"})
    if (::lstat((profile.folder + file).c_str(), &st) == 0) return false;
  if (!listFolder(profile.folder + "/friends").empty()) return false;
  for (const std::string& name : listUsers(root))
    if (name != profile.name && holdsFriendRecord(root, name, profile.steamId())) return false;
  return true;
}

// At a start of an existing user: the copies are brought up to date, under the user's lock when it
// is free now; a start never waits for another program, and leaves them to a later start. A key
// pair that is missing is never made anew (friends know the user by it): it is damage to repair.
bool completeIdentity(const std::string& root, Profile& profile, std::string& error, ProfileState& state,
                      FriendsOff* off) {
  UserFilesLock lock(profile.folder, LockWait::never);
  if (lock.held()) {
    const std::string name = profile.name;  // readProfile starts from an empty profile
    state = readProfile(root, name, profile, error, off);
    if (state != ProfileState::good) return false;
    error.clear();
    if (writtenByHand(root, profile) && !createKeys(profile.folder, error)) return false;
  }
  KeyPair keys;
  const std::string path = profile.folder + "/keys";
  const ESteamFriendsOff fault = keysFault(path, &keys);
  if (fault != k_ESteamFriendsOn) {
    if (!lock.held() && writtenByHand(root, profile))
      state = damaged({k_ESteamFriendsOffKeysNotMadeYet, "", lock.why(), "", false}, error, off);
    else
      state = damaged({fault, path, "", profile.name, keysCopyIsGood(profile.folder)}, error, off);
    return false;
  }
  if (lock.held()) {
    refreshKeysCopy(profile.folder, keys);
    refreshProfileCopy(profile);
  }
  sodium_memzero(&keys, sizeof keys);
  return true;
}
}  // namespace

bool openProfile(const std::string& root, const std::string& name, Profile& profile, std::string& error,
                 ProfileState* state, FriendsOff* off) {
  ProfileState ignored;
  ProfileState& result = state ? *state : ignored;
  result = readProfile(root, name, profile, error, off);
  if (!validUserName(name) || result == ProfileState::damaged) return false;
  if (result == ProfileState::missing &&
      !openOrMake(root, name, std::string(), Making::firstUse, profile, error, result, off))
    return false;
  return completeIdentity(root, profile, error, result, off);
}

bool createProfile(const std::string& root, const std::string& name, const std::string& persona, Profile& profile,
                   std::string& error) {
  if (!persona.empty() && !validPersonaName(persona)) {
    error = "bad persona name (1 to 64 printable characters)";
    return false;
  }
  ProfileState state;
  if (!validUserName(name)) return loadProfile(root, name, profile, error);
  return openOrMake(root, name, persona, Making::onlyNew, profile, error, state);
}

bool startUserAnew(const std::string& root, const std::string& name, const std::string& persona, Profile& profile,
                   std::vector<std::string>& ended, std::string& error) {
  ended.clear();
  if (!persona.empty() && !validPersonaName(persona)) {
    error = "bad persona name (1 to 64 printable characters)";
    return false;
  }
  ProfileState state;
  if (!validUserName(name)) return loadProfile(root, name, profile, error);
  // The lost account's records go before the new account is made: made first, a failure in between
  // would leave them with no lost identity left to tell they are dead.
  if (identityLost(userFolder(root, name)) && !forgetLostIdentity(root, name, ended, error)) return false;
  return openOrMake(root, name, persona, Making::anew, profile, error, state);
}

bool loadKeys(const Profile& profile, KeyPair& keys, std::string& error, FriendsOff* off) {
  const std::string path = profile.folder + "/keys";
  const ESteamFriendsOff fault = keysFault(path, &keys);
  if (fault == k_ESteamFriendsOn) return true;
  damaged({fault, path, "", profile.name, keysCopyIsGood(profile.folder)}, error, off);
  return false;
}

std::vector<std::string> listUsers(const std::string& root) {
  std::vector<std::string> users;
  for (const std::string& name : listFolder(root + "/users"))
    if (validUserName(name) && (anyIdentityFile(userFolder(root, name)) || !otherUserFilesIn(userFolder(root, name)).empty()))
      users.push_back(name);
  return users;
}

bool findUserByAccount(const std::string& root, AccountID_t account, Profile& profile) {
  for (const std::string& name : listUsers(root)) {
    std::string error;
    if (loadProfile(root, name, profile, error) && profile.account == account) return true;
  }
  return false;
}

bool parseAddress(const std::string& text, std::string& host, uint16_t& port) {
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size() || text.size() > 255) return false;
  host = text.substr(0, colon);
  for (char c : host) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    if (!ok) return false;
  }
  // Digits only: no sign, no space, nothing after.
  const std::string digits = text.substr(colon + 1);
  if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  unsigned long v = std::strtoul(digits.c_str(), nullptr, 10);
  if (v > 65535) return false;
  port = uint16_t(v);
  return true;
}

namespace {
// The IPv4 address of host: dotted, or a name that resolves now. Else false, with the reason.
bool resolveHost(const std::string& host, in_addr& address, std::string& why) {
  if (inet_pton(AF_INET, host.c_str(), &address) == 1) return true;
  // Digits and dots alone are meant as an address, never as a name to look up.
  if (host.find_first_not_of("0123456789.") == std::string::npos) {
    why = host + " is not an IPv4 address";
    return false;
  }
  addrinfo hints{}, *found = nullptr;
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  int status = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (status != 0 || !found) {
    if (found) freeaddrinfo(found);
    why = "cannot resolve " + host + ": " + gai_strerror(status != 0 ? status : EAI_NONAME);
    return false;
  }
  address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}

// Multicast and broadcast addresses reach groups, never one game.
bool isGroupAddress(in_addr address) {
  const uint32_t a = ntohl(address.s_addr);
  return (a >> 28) == 0xe || a == 0xffffffffu;
}
}  // namespace

bool checkListenAddress(const std::string& text, std::string& why) {
  std::string host;
  uint16_t port = 0;
  in_addr address;
  if (!parseAddress(text, host, port)) {
    why = "expected HOST:PORT, a port of digits up to 65535";
    return false;
  }
  if (!resolveHost(host, address, why)) return false;
  if (isGroupAddress(address)) {
    why = host + " is a multicast or broadcast address, where no game can listen";
    return false;
  }
  if (address.s_addr == htonl(INADDR_ANY)) return true;
  // An address of this machine is one a socket can be bound to.
  const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr = address;
  const bool bound = probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
  const int error = errno;
  if (probe >= 0) ::close(probe);
  if (!bound && error == EADDRNOTAVAIL) {
    why = host + " is not an address of this machine (0.0.0.0 listens on all of them)";
    return false;
  }
  return true;
}

bool checkReachableAddress(const std::string& text, std::string& why) {
  std::string host;
  uint16_t port = 0;
  in_addr address;
  if (!parseAddress(text, host, port) || port == 0) {
    why = "expected HOST:PORT, a port of digits from 1 to 65535";
    return false;
  }
  if (!resolveHost(host, address, why)) return false;
  if (isGroupAddress(address) || address.s_addr == htonl(INADDR_ANY)) {
    why = host + " is not the address of one machine";
    return false;
  }
  return true;
}

}  // namespace steamlocal
