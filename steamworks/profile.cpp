#include "steamworks/profile.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "steamworks/disk_files.h"

namespace steamlocal {

namespace {
const char kDefaultListen[] = "127.0.0.1:0";

bool parseProfileText(const std::string& text, Profile& p) {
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
      if (!endp || *endp || v == 0 || v > 0x7fffffffUL) return false;
      p.account = AccountID_t(v);
      haveAccount = true;
    } else if (key == "persona") {
      p.persona = value;
    } else if (key == "listen") {
      p.listen = value;
    }
  }
  if (!validPersonaName(p.persona)) p.persona = p.name;
  std::string host;
  uint16_t port;
  if (!parseAddress(p.listen, host, port)) p.listen = kDefaultListen;
  return haveAccount;
}

bool createKeys(const std::string& folder, std::string& error) {
  KeyPair keys;
  crypto_sign_keypair(keys.publicKey, keys.secretKey);
  std::string text = "public=" + hexEncode(keys.publicKey, sizeof keys.publicKey) + "\nsecret=" +
                     hexEncode(keys.secretKey, sizeof keys.secretKey) + "\n";
  sodium_memzero(&keys, sizeof keys);
  bool ok = writeFileAtomic(folder + "/keys", text, 0600);
  sodium_memzero(text.data(), text.size());
  if (!ok) error = "cannot write the key pair in " + folder;
  return ok;
}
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

bool loadProfile(const std::string& root, const std::string& name, Profile& profile, std::string& error) {
  if (!validUserName(name)) {
    error = "bad user name \"" + name + "\" (1 to 32 of A-Z a-z 0-9 . _ -, not starting with . or -)";
    return false;
  }
  profile = Profile();
  profile.name = name;
  profile.folder = userFolder(root, name);
  std::string text;
  if (!readWholeFile(profile.folder + "/profile", text, 65536)) {
    error = "no user \"" + name + "\" in " + root;
    return false;
  }
  if (!parseProfileText(text, profile)) {
    error = "damaged profile " + profile.folder + "/profile";
    return false;
  }
  return true;
}

bool saveProfile(const Profile& profile, std::string& error) {
  std::string text = "account=" + std::to_string(profile.account) + "\npersona=" + profile.persona +
                     "\nlisten=" + profile.listen + "\n";
  if (!writeFileAtomic(profile.folder + "/profile", text)) {
    error = "cannot write " + profile.folder + "/profile";
    return false;
  }
  return true;
}

bool openProfile(const std::string& root, const std::string& name, Profile& profile, std::string& error) {
  if (!validUserName(name)) return loadProfile(root, name, profile, error);
  if (sodium_init() < 0) {
    error = "the crypto library cannot start";
    return false;
  }
  if (!makeFolders(root + "/users", 0700)) {
    error = "cannot make the Steam root " + root;
    return false;
  }
  // Account ids are handed out under the root's lock so that two first starts never share one.
  int lock = takeLock(root + "/accounts.lock", true, true);
  if (lock < 0) {
    error = "cannot lock " + root + "/accounts.lock";
    return false;
  }
  std::string ignored;
  bool ok = loadProfile(root, name, profile, ignored);
  if (!ok) {
    profile = Profile();
    profile.name = name;
    profile.folder = userFolder(root, name);
    profile.persona = name;
    profile.listen = kDefaultListen;
    Profile other;
    // Random ids keep users of different machines apart when they become friends.
    do {
      profile.account = (randombytes_random() & 0x7fffffffu);
    } while (profile.account == 0 || findUserByAccount(root, profile.account, other));
    ok = makeFolders(profile.folder, 0700) && createKeys(profile.folder, error) && saveProfile(profile, error);
    if (!ok && error.empty()) error = "cannot make the profile folder " + profile.folder;
  } else if (!fileExists(profile.folder + "/keys")) {
    ok = createKeys(profile.folder, error);
  }
  closeLock(lock);
  return ok;
}

bool loadKeys(const Profile& profile, KeyPair& keys, std::string& error) {
  std::string text;
  if (!readWholeFile(profile.folder + "/keys", text, 4096)) {
    error = "cannot read the key pair of " + profile.name;
    return false;
  }
  std::vector<uint8_t> pub, sec;
  size_t p = text.find("public="), s = text.find("secret=");
  bool ok = p != std::string::npos && s != std::string::npos &&
            hexDecode(text.substr(p + 7, crypto_sign_PUBLICKEYBYTES * 2), pub) &&
            hexDecode(text.substr(s + 7, crypto_sign_SECRETKEYBYTES * 2), sec) &&
            pub.size() == crypto_sign_PUBLICKEYBYTES && sec.size() == crypto_sign_SECRETKEYBYTES;
  if (ok) {
    std::memcpy(keys.publicKey, pub.data(), pub.size());
    std::memcpy(keys.secretKey, sec.data(), sec.size());
  } else {
    error = "damaged key pair of " + profile.name;
  }
  sodium_memzero(sec.data(), sec.size());
  sodium_memzero(text.data(), text.size());
  return ok;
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
  char* end = nullptr;
  unsigned long v = std::strtoul(text.c_str() + colon + 1, &end, 10);
  if (!end || *end || v > 65535) return false;
  port = uint16_t(v);
  return true;
}

bool checkListenAddress(const std::string& text, std::string& why) {
  std::string host;
  uint16_t port = 0;
  if (!parseAddress(text, host, port)) {
    why = "expected HOST:PORT, a port up to 65535";
    return false;
  }
  in_addr numeric;
  if (inet_pton(AF_INET, host.c_str(), &numeric) == 1) return true;
  // Digits and dots alone are meant as an address, never as a name to look up.
  if (host.find_first_not_of("0123456789.") == std::string::npos) {
    why = host + " is not an IPv4 address";
    return false;
  }
  addrinfo hints{}, *found = nullptr;
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  int status = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (found) freeaddrinfo(found);
  if (status != 0 || !found) {
    why = "cannot resolve " + host + ": " + gai_strerror(status != 0 ? status : EAI_NONAME);
    return false;
  }
  return true;
}

}  // namespace steamlocal
