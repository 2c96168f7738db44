#include "steamworks/profile.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "steamworks/disk_files.h"
#include "steamworks/user_lock.h"

namespace steamlocal {

namespace {
const char kDefaultListen[] = "127.0.0.1:0";

// Why text is no profile, or empty when it is one. Only the account id is the user's identity: a
// persona or address that cannot be read falls back to its default.
std::string parseProfileText(const std::string& text, Profile& p) {
  size_t pos = 0;
  bool haveAccount = false;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "account") {
      char* endp = nullptr;
      unsigned long v = std::strtoul(value.c_str(), &endp, 10);
      if (value.empty() || value[0] < '0' || value[0] > '9' || !endp || *endp || v == 0 || v > 0x7fffffffUL)
        return "bad account id \"" + value.substr(0, 32) + "\"";
      p.account = AccountID_t(v);
      haveAccount = true;
    } else if (key == "persona") {
      p.persona = value;
    } else if (key == "listen") {
      p.listen = value;
    }
  }
  if (!haveAccount) return "no account id";
  if (!validPersonaName(p.persona)) p.persona = p.name;
  std::string host;
  uint16_t port;
  if (!parseAddress(p.listen, host, port)) p.listen = kDefaultListen;
  return std::string();
}

std::string profileText(const Profile& profile) {
  return "account=" + std::to_string(profile.account) + "\npersona=" + profile.persona + "\nlisten=" + profile.listen +
         "\n";
}

std::string keysText(const KeyPair& keys) {
  return "public=" + hexEncode(keys.publicKey, sizeof keys.publicKey) + "\nsecret=" +
         hexEncode(keys.secretKey, sizeof keys.secretKey) + "\n";
}

bool parseKeysText(const std::string& text, KeyPair& keys) {
  std::vector<uint8_t> pub, sec;
  size_t p = text.find("public="), s = text.find("secret=");
  bool ok = p != std::string::npos && s != std::string::npos &&
            hexDecode(text.substr(p + 7, crypto_sign_PUBLICKEYBYTES * 2), pub) &&
            hexDecode(text.substr(s + 7, crypto_sign_SECRETKEYBYTES * 2), sec) &&
            pub.size() == crypto_sign_PUBLICKEYBYTES && sec.size() == crypto_sign_SECRETKEYBYTES;
  // The public key is the secret key's second half: a pair that disagrees is damaged too.
  ok = ok && std::memcmp(sec.data() + crypto_sign_SECRETKEYBYTES - crypto_sign_PUBLICKEYBYTES, pub.data(),
                         pub.size()) == 0;
  if (ok) {
    std::memcpy(keys.publicKey, pub.data(), pub.size());
    std::memcpy(keys.secretKey, sec.data(), sec.size());
  }
  sodium_memzero(sec.data(), sec.size());
  return ok;
}

// Writes the file and then its copy: a damaged file can always be put back from the copy of the
// last content written.
bool writeWithCopy(const std::string& path, const std::string& text, unsigned mode) {
  return writeFileAtomic(path, text, mode) && writeFileAtomic(path + kCopySuffix, text, mode);
}

// Keeps the copy equal to a sound file (users made before copies were kept have none).
void refreshCopy(const std::string& path, const std::string& text, unsigned mode) {
  std::string copy;
  if (!readWholeFile(path + kCopySuffix, copy, 65536) || copy != text) writeFileAtomic(path + kCopySuffix, text, mode);
  sodium_memzero(copy.data(), copy.size());
}

// The same for the key pair, whose text is wiped once written.
void refreshKeysCopy(const std::string& path, const KeyPair& keys) {
  std::string text = keysText(keys);
  refreshCopy(path, text, 0600);
  sodium_memzero(text.data(), text.size());
}

std::string howToRecover(const std::string& name, bool copyIsGood) {
  if (copyIsGood) return "; steamctl user repair " + name + " puts back its copy";
  return "; no sound copy of it is kept: restore it from a backup";
}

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

// Why the keys file at path cannot be used, or empty when it can.
std::string keysProblem(const std::string& path, KeyPair* keys) {
  std::string text;
  if (!fileExists(path)) return "missing key pair " + path;
  KeyPair parsed;
  bool ok = readWholeFile(path, text, 4096) && parseKeysText(text, parsed);
  sodium_memzero(text.data(), text.size());
  if (ok && keys) *keys = parsed;
  sodium_memzero(&parsed, sizeof parsed);
  return ok ? std::string() : "damaged key pair " + path;
}

bool profileCopyIsGood(const std::string& folder, const std::string& name, std::string* text = nullptr) {
  std::string copy;
  Profile p;
  p.name = name;
  p.folder = folder;
  if (!readWholeFile(folder + "/profile" + kCopySuffix, copy, 65536) || !parseProfileText(copy, p).empty()) return false;
  if (text) *text = copy;
  return true;
}

bool keysCopyIsGood(const std::string& folder) { return keysProblem(folder + "/keys" + kCopySuffix, nullptr).empty(); }
}  // namespace

std::string steamRoot() {
  if (const char* root = std::getenv("LUMA_STEAM_ROOT"); root && *root) return root;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return std::string(xdg) + "/luma-steam";
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    if (passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
  }
  return std::string(home ? home : ".") + "/.local/share/luma-steam";
}

std::string steamUserName() {
  if (const char* user = std::getenv("LUMA_STEAM_USER"); user && *user) return user;
  if (passwd* pw = getpwuid(getuid()); pw && pw->pw_name) return pw->pw_name;
  if (const char* user = std::getenv("USER"); user && *user) return user;
  return "player";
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

ProfileState readProfile(const std::string& root, const std::string& name, Profile& profile, std::string& error) {
  if (!validUserName(name)) {
    error = "bad user name \"" + name + "\" (1 to 32 of A-Z a-z 0-9 . _ -, not starting with . or -)";
    return ProfileState::missing;
  }
  profile = Profile();
  profile.name = name;
  profile.folder = userFolder(root, name);
  const std::string path = profile.folder + "/profile";
  std::string text;
  if (!readWholeFile(path, text, 65536)) {
    if (!fileExists(path)) {
      error = "no user \"" + name + "\" in " + root;
      return ProfileState::missing;
    }
    error = "damaged profile " + path + " (unreadable)" + howToRecover(name, profileCopyIsGood(profile.folder, name));
    return ProfileState::damaged;
  }
  const std::string why = parseProfileText(text, profile);
  if (!why.empty()) {
    error = "damaged profile " + path + " (" + why + ")" + howToRecover(name, profileCopyIsGood(profile.folder, name));
    return ProfileState::damaged;
  }
  return ProfileState::good;
}

bool saveProfile(const Profile& profile, std::string& error) {
  if (!writeWithCopy(profile.folder + "/profile", profileText(profile), 0644)) {
    error = "cannot write " + profile.folder + "/profile (" + std::strerror(errno) + ")";
    return false;
  }
  return true;
}

namespace {
// Under the root's lock: the user as it is, or made now when there is none.
bool openLocked(const std::string& root, const std::string& name, const std::string& persona, bool mustBeNew,
                Profile& profile, std::string& error, ProfileState& state) {
  state = readProfile(root, name, profile, error);
  if (state == ProfileState::damaged) return false;
  if (state == ProfileState::good) {
    if (mustBeNew) {
      error = "user " + name + " already exists";
      return false;
    }
    UserFilesLock userLock(profile.folder);
    if (readProfile(root, name, profile, error) != ProfileState::good) return false;
    error.clear();
    const std::string path = profile.folder + "/keys";
    // A profile written by hand gets its first key pair; one whose keys were lost does not get
    // new ones, which would be a stranger to every friend.
    if (!fileExists(path) && !fileExists(path + kCopySuffix) && !createKeys(profile.folder, error)) return false;
    KeyPair keys;
    const std::string problem = keysProblem(path, &keys);
    if (!problem.empty()) {
      state = ProfileState::damaged;
      error = problem + howToRecover(name, keysCopyIsGood(profile.folder));
      return false;
    }
    refreshKeysCopy(path, keys);
    sodium_memzero(&keys, sizeof keys);
    refreshCopy(profile.folder + "/profile", profileText(profile), 0644);
    return true;
  }
  error.clear();
  profile = Profile();
  profile.name = name;
  profile.folder = userFolder(root, name);
  profile.persona = persona.empty() ? name : persona;
  profile.listen = kDefaultListen;
  Profile other;
  // Random ids keep users of different machines apart when they become friends.
  do {
    profile.account = (randombytes_random() & 0x7fffffffu);
  } while (profile.account == 0 || findUserByAccount(root, profile.account, other));
  bool ok = makeFolders(profile.folder, 0700) && createKeys(profile.folder, error) && saveProfile(profile, error);
  if (!ok && error.empty()) error = "cannot make the profile folder " + profile.folder;
  state = ok ? ProfileState::good : ProfileState::missing;
  return ok;
}

bool openOrCreate(const std::string& root, const std::string& name, const std::string& persona, bool mustBeNew,
                  Profile& profile, std::string& error, ProfileState* state) {
  ProfileState ignored;
  ProfileState& result = state ? *state : ignored;
  result = ProfileState::missing;
  if (!validUserName(name)) return loadProfile(root, name, profile, error);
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
  int lock = takeLock(root + "/accounts.lock", true, true);
  if (lock < 0) {
    error = "cannot lock " + root + "/accounts.lock";
    return false;
  }
  const bool ok = openLocked(root, name, persona, mustBeNew, profile, error, result);
  closeLock(lock);
  return ok;
}
}  // namespace

bool openProfile(const std::string& root, const std::string& name, Profile& profile, std::string& error,
                 ProfileState* state) {
  return openOrCreate(root, name, std::string(), false, profile, error, state);
}

bool createProfile(const std::string& root, const std::string& name, const std::string& persona, Profile& profile,
                   std::string& error) {
  if (!persona.empty() && !validPersonaName(persona)) {
    error = "bad persona name (1 to 64 printable characters)";
    return false;
  }
  ProfileState state;
  if (openOrCreate(root, name, persona, true, profile, error, &state)) return true;
  if (state == ProfileState::damaged) error = "user " + name + " already exists, with a " + error;
  return false;
}

bool loadKeys(const Profile& profile, KeyPair& keys, std::string& error) {
  const std::string path = profile.folder + "/keys";
  const std::string problem = keysProblem(path, &keys);
  if (problem.empty()) return true;
  error = problem + howToRecover(profile.name, keysCopyIsGood(profile.folder));
  return false;
}

bool repairUser(const std::string& root, const std::string& name, std::string& done, std::string& error) {
  done.clear();
  if (!validUserName(name)) {
    error = "bad user name \"" + name + "\"";
    return false;
  }
  const std::string folder = userFolder(root, name);
  const std::string profilePath = folder + "/profile", keysPath = folder + "/keys";
  if (!fileExists(profilePath) && !fileExists(profilePath + kCopySuffix)) {
    error = "no user \"" + name + "\" in " + root;
    return false;
  }
  UserFilesLock lock(folder);
  if (!lock.held()) {
    error = "cannot lock the files of " + name + " in " + folder;
    return false;
  }
  Profile profile;
  std::string copy, problem;
  if (readProfile(root, name, profile, problem) == ProfileState::good) {
    refreshCopy(profilePath, profileText(profile), 0644);
  } else if (!profileCopyIsGood(folder, name, &copy)) {
    error = problem.rfind("damaged", 0) == 0 ? problem : "no profile and no sound copy of it in " + folder;
    return false;
  } else if (!writeFileAtomic(profilePath, copy, 0644)) {
    error = "cannot write " + profilePath + " (" + std::strerror(errno) + ")";
    return false;
  } else {
    done += "put the profile back from " + profilePath + kCopySuffix + "\n";
  }
  KeyPair keys;
  problem = keysProblem(keysPath, &keys);
  if (problem.empty()) {
    refreshKeysCopy(keysPath, keys);
  } else if (!keysCopyIsGood(folder)) {
    error = problem + howToRecover(name, false);
    sodium_memzero(&keys, sizeof keys);
    return false;
  } else {
    std::string text;
    const bool ok = readWholeFile(keysPath + kCopySuffix, text, 4096) && writeFileAtomic(keysPath, text, 0600);
    sodium_memzero(text.data(), text.size());
    if (!ok) {
      error = "cannot write " + keysPath + " (" + std::strerror(errno) + ")";
      return false;
    }
    done += "put the key pair back from " + keysPath + kCopySuffix + "\n";
  }
  sodium_memzero(&keys, sizeof keys);
  return true;
}

std::vector<std::string> listUsers(const std::string& root) {
  std::vector<std::string> users;
  for (const std::string& name : listFolder(root + "/users"))
    if (validUserName(name) && fileExists(root + "/users/" + name + "/profile")) users.push_back(name);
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
