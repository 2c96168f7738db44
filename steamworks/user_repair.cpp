// steamctl user repair, and the checks that keep it from putting another user's identity in place:
// a copy goes back only when nothing on the root says it belongs to someone else.
#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "steamworks/disk_files.h"
#include "steamworks/friends_store.h"
#include "steamworks/identity_files.h"
#include "steamworks/profile.h"
#include "steamworks/user_lock.h"

namespace steamlocal {

namespace {
using PublicKey = unsigned char[crypto_sign_PUBLICKEYBYTES];

bool sameKey(const unsigned char* a, const unsigned char* b) { return std::memcmp(a, b, sizeof(PublicKey)) == 0; }

// The public keys of the user's keys file and its copy, where sound.
std::vector<std::string> publicKeysOf(const std::string& folder) {
  std::vector<std::string> found;
  for (const char* file : {"/keys", "/keys.copy"}) {
    KeyPair keys;
    if (keysProblem(folder + file, &keys).empty())
      found.emplace_back(reinterpret_cast<const char*>(keys.publicKey), sizeof keys.publicKey);
    sodium_memzero(&keys, sizeof keys);
  }
  return found;
}

// Why the account and public key cannot be name's identity: another user of the root holds the
// account or the key pair, or a user of the root holds a friend record that knows the account by
// another key or the key by another account. Empty when nothing on the root says so.
std::string identityConflict(const std::string& root, const std::string& name, AccountID_t account,
                             const unsigned char* publicKey) {
  for (const std::string& holder : usersNamingAccount(root, account))
    if (holder != name) return "account " + std::to_string(account) + " is " + holder + "'s";
  for (const std::string& other : listUsers(root)) {
    if (other == name) continue;
    const std::string folder = userFolder(root, other);
    for (const std::string& key : publicKeysOf(folder))
      if (sameKey(reinterpret_cast<const unsigned char*>(key.data()), publicKey)) return "that key pair is " + other + "'s";
    Profile holder;
    holder.name = other;
    holder.folder = folder;
    for (const FriendRecord& r : loadFriends(holder)) {
      const bool sameAccount = r.id.GetAccountID() == account, matchingKey = sameKey(r.publicKey, publicKey);
      if (sameAccount && !matchingKey)
        return other + "'s friend record of account " + std::to_string(account) + " holds another key";
      if (matchingKey && !sameAccount)
        return other + " knows that key pair as account " + std::to_string(r.id.GetAccountID());
    }
  }
  return std::string();
}

bool putBack(const std::string& path, const std::string& text, unsigned mode, std::string& error) {
  if (writeFileAtomic(path, text, mode)) return true;
  error = "cannot write " + path + " (" + std::strerror(errno) + ")";
  return false;
}
}  // namespace

bool repairUser(const std::string& root, const std::string& name, std::string& done, std::string& error) {
  done.clear();
  if (!validUserName(name)) {
    error = "bad user name \"" + name + "\"";
    return false;
  }
  const std::string folder = userFolder(root, name);
  const std::string profilePath = folder + "/profile", keysPath = folder + "/keys";
  if (!anyIdentityFile(folder)) {
    Profile none;
    readProfile(root, name, none, error);  // no such user, or one whose identity is lost: no copy to put back
    return false;
  }
  UserFilesLock lock(folder);
  if (!lock.held()) {
    error = lock.why();
    return false;
  }
  Profile profile, profileCopy;
  std::string profileCopyText, problem;
  const bool profileSound = readProfile(root, name, profile, problem) == ProfileState::good;
  const bool profileCopySound = readProfileCopy(folder, name, profileCopy, &profileCopyText);
  if (!profileSound && !profileCopySound) {
    error = problem;
    return false;
  }
  KeyPair keys, keysCopy;
  struct Wipe {
    KeyPair& a;
    KeyPair& b;
    ~Wipe() {
      sodium_memzero(&a, sizeof a);
      sodium_memzero(&b, sizeof b);
    }
  } wipe{keys, keysCopy};
  const std::string keysTrouble = keysProblem(keysPath, &keys);
  const bool keysSound = keysTrouble.empty();
  const bool keysCopySound = keysProblem(keysPath + kCopySuffix, &keysCopy).empty();
  if (!keysSound && !keysCopySound) {
    error = keysTrouble + howToRecover(name, false);
    return false;
  }
  // A file and its copy that are both sound but name two identities: which is right, only a
  // person can say.
  const std::string unchanged = "; nothing was changed (put the right one back from a backup)";
  if (profileSound && profileCopySound && profile.account != profileCopy.account) {
    error = profilePath + " and its copy name two accounts (" + std::to_string(profile.account) + " and " +
            std::to_string(profileCopy.account) + ")" + unchanged;
    return false;
  }
  if (keysSound && keysCopySound && !sameKey(keys.publicKey, keysCopy.publicKey)) {
    error = keysPath + " and its copy hold two key pairs" + unchanged;
    return false;
  }
  const AccountID_t account = profileSound ? profile.account : profileCopy.account;
  const std::string conflict =
      identityConflict(root, name, account, keysSound ? keys.publicKey : keysCopy.publicKey);
  if (!conflict.empty()) {
    std::string copies;
    if (!profileSound) copies = profilePath + kCopySuffix;
    if (!keysSound) copies += (copies.empty() ? "" : " and ") + keysPath + kCopySuffix;
    error = (copies.empty() ? "the identity of " + name + " is another user's: "
                            : copies + " cannot be " + name + "'s: ") +
            conflict + "; nothing was changed (restore " + name + "'s own files from a backup)";
    return false;
  }
  if (profileSound) {
    refreshProfileCopy(profile);
  } else if (!putBack(profilePath, profileCopyText, 0644, error)) {
    return false;
  } else {
    done += "put the profile back from " + profilePath + kCopySuffix + "\n";
  }
  if (keysSound) {
    refreshKeysCopy(folder, keys);
  } else {
    std::string text;
    const bool ok = readWholeFile(keysPath + kCopySuffix, text, 4096) && putBack(keysPath, text, 0600, error);
    sodium_memzero(text.data(), text.size());
    if (!ok) {
      if (error.empty()) error = "cannot read " + keysPath + kCopySuffix + " (" + std::strerror(errno) + ")";
      return false;
    }
    done += "put the key pair back from " + keysPath + kCopySuffix + "\n";
  }
  return true;
}

std::vector<std::string> sharedIdentities(const std::string& root) {
  std::vector<std::string> shared;
  std::map<AccountID_t, std::string> accounts;
  std::map<std::string, std::string> keys;
  for (const std::string& name : listUsers(root)) {
    Profile p;
    std::string error;
    if (loadProfile(root, name, p, error)) {
      auto [it, first] = accounts.emplace(p.account, name);
      if (!first) shared.push_back(it->second + " and " + name + " share account " + std::to_string(p.account));
    }
    KeyPair pair;
    if (keysProblem(userFolder(root, name) + "/keys", &pair).empty()) {
      auto [it, first] = keys.emplace(std::string(reinterpret_cast<const char*>(pair.publicKey), sizeof pair.publicKey), name);
      if (!first) shared.push_back(it->second + " and " + name + " share one key pair");
    }
    sodium_memzero(&pair, sizeof pair);
  }
  return shared;
}

}  // namespace steamlocal
