/*
 * Reads, writes and checks a user's identity files, the profile and the key pair, each with a copy
 * kept beside it under kCopySuffix. Profiles and keys are parsed from key=value text and written
 * back in the same shape by profileText and keysText. keysFault and keysProblem tell whether a key
 * file is missing, damaged or sound, and the refresh functions rewrite a copy only when it does
 * not already hold another identity. Secret bytes read or built here are wiped with sodium_memzero
 * once used.
 */
#include "steamworks/identity_files.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "steamworks/disk_files.h"

namespace steamlocal {

namespace {
// Each key is read as a fixed number of hex digits after its tag, so anything after them on the
// line is ignored; a short or non-hex value fails hexDecode or the size checks.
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
  // keys is touched only on success, so a damaged text leaves the caller's pair as it was.
  if (ok) {
    std::memcpy(keys.publicKey, pub.data(), pub.size());
    std::memcpy(keys.secretKey, sec.data(), sec.size());
  }
  sodium_memzero(sec.data(), sec.size());
  return ok;
}

// Writes text as the copy beside path unless the copy says the same already.
void writeCopyIfOther(const std::string& path, const std::string& text, unsigned mode) {
  std::string copy;
  // A missing or unreadable copy counts as different, so it is written anew.
  if (!readWholeFile(path + kCopySuffix, copy, 65536) || copy != text) writeFileAtomic(path + kCopySuffix, text, mode);
  sodium_memzero(copy.data(), copy.size());
}
}  // namespace

bool anyIdentityFile(const std::string& folder) {
  struct stat st;
  // lstat counts a link that points nowhere as present too.
  for (const char* file : kIdentityFiles)
    if (::lstat((folder + "/" + file).c_str(), &st) == 0) return true;
  return false;
}

std::string otherUserFilesIn(const std::string& folder) {
  static const std::pair<const char*, const char*> kOtherFiles[] = {
      {"friends", "friend records"}, {"requests", "friend requests"}, {"stats", "achievements"},
      {"cloud", "cloud files"},      {"subscriptions", "Workshop subscriptions"}};
  std::vector<const char*> found;
  struct stat st;
  for (const auto& [entry, what] : kOtherFiles) {
    const std::string path = folder + "/" + entry;
    // A folder emptied (the last request answered, say) holds nothing of the user's.
    if (::lstat(path.c_str(), &st) == 0 && (!S_ISDIR(st.st_mode) || !listFolder(path).empty())) found.push_back(what);
  }
  std::string text;
  // Joins the names as English: three found give "friend records, achievements and cloud files",
  // one gives just its name, none gives an empty text.
  for (size_t i = 0; i < found.size(); i++)
    text += (i == 0 ? "" : i + 1 == found.size() ? " and " : ", ") + std::string(found[i]);
  return text;
}

std::string lostIdentityText(const std::string& name, const std::string& folder, const std::string& otherFiles) {
  return "lost identity: no profile, keys or copies of them in " + folder + " beside the " + otherFiles + " of " + name +
         "; put them back from a backup, or give " + name + " a new account: steamctl user anew " + name;
}

std::vector<std::string> usersNamingAccount(const std::string& root, AccountID_t account) {
  std::vector<std::string> names;
  for (const std::string& name : listUsers(root)) {
    Profile p, copy;
    std::string error;
    // A user whose profile and copy both name the account is listed once, as the second test is
    // then skipped.
    if ((loadProfile(root, name, p, error) && p.account == account) ||
        (readProfileCopy(userFolder(root, name), name, copy) && copy.account == account))
      names.push_back(name);
  }
  return names;
}

ESteamFriendsOff parseProfileText(const std::string& text, Profile& p, std::string* badAccount) {
  bool haveAccount = false;
  for (const auto& [key, value] : keyValueLines(text)) {
    if (key == "account") {
      char* endp = nullptr;
      unsigned long v = std::strtoul(value.c_str(), &endp, 10);
      // strtoul alone would accept leading spaces or a sign, so the first character must be a
      // digit; the end pointer check rejects trailing text, and zero or anything above 0x7fffffff
      // is refused.
      if (value.empty() || value[0] < '0' || value[0] > '9' || !endp || *endp || v == 0 || v > 0x7fffffffUL) {
        // Cut to 32 characters so an error message cannot carry a long value.
        if (badAccount) *badAccount = value.substr(0, 32);
        return k_ESteamFriendsOffProfileBadAccount;
      }
      p.account = AccountID_t(v);
      haveAccount = true;
    } else if (key == "persona") {
      p.persona = value;
    } else if (key == "listen") {
      p.listen = value;
    }
  }
  // Only the account id is the user's identity: a persona or address that cannot be read falls
  // back to its default.
  if (!haveAccount) return k_ESteamFriendsOffProfileNoAccount;
  // The persona falls back to p.name, so callers set the name before parsing.
  if (!validPersonaName(p.persona)) p.persona = p.name;
  std::string host;
  uint16_t port;
  if (!parseAddress(p.listen, host, port)) p.listen = kDefaultListen;
  return k_ESteamFriendsOn;
}

std::string profileText(const Profile& profile) {
  return "account=" + std::to_string(profile.account) + "\npersona=" + profile.persona + "\nlisten=" + profile.listen +
         "\n";
}

std::string keysText(const KeyPair& keys) {
  return "public=" + hexEncode(keys.publicKey, sizeof keys.publicKey) + "\nsecret=" +
         hexEncode(keys.secretKey, sizeof keys.secretKey) + "\n";
}

// A missing file and a damaged one are told apart: lstat fails only for the first, while an
// unreadable, oversized or unparsable file is damaged.
ESteamFriendsOff keysFault(const std::string& path, KeyPair* keys) {
  std::string text;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return k_ESteamFriendsOffKeysMissing;
  KeyPair parsed;
  bool ok = readWholeFile(path, text, 4096) && parseKeysText(text, parsed);
  sodium_memzero(text.data(), text.size());
  if (ok && keys) *keys = parsed;
  sodium_memzero(&parsed, sizeof parsed);
  return ok ? k_ESteamFriendsOn : k_ESteamFriendsOffKeysDamaged;
}

std::string keysProblem(const std::string& path, KeyPair* keys) {
  return FriendsOff{keysFault(path, keys), path, "", "", false}.what();
}

bool readProfileCopy(const std::string& folder, const std::string& name, Profile& copy, std::string* text) {
  std::string bytes;
  copy = Profile();
  // Name and folder are set first so that parseProfileText's persona fallback has a name to use.
  copy.name = name;
  copy.folder = folder;
  if (!readWholeFile(folder + "/profile" + kCopySuffix, bytes, 65536) || parseProfileText(bytes, copy) != k_ESteamFriendsOn)
    return false;
  if (text) *text = bytes;
  return true;
}

// An empty problem text stands for a sound file.
bool keysCopyIsGood(const std::string& folder) { return keysProblem(folder + "/keys" + kCopySuffix, nullptr).empty(); }

std::string howToRecover(const std::string& name, bool copyIsGood) {
  if (copyIsGood) return "; steamctl user repair " + name + " puts back its copy";
  return "; no sound copy of it is kept: restore it from a backup";
}

bool writeWithCopy(const std::string& path, const std::string& text, unsigned mode) {
  // The main file is written first; when that fails the copy keeps its old contents.
  return writeFileAtomic(path, text, mode) && writeFileAtomic(path + kCopySuffix, text, mode);
}

void refreshProfileCopy(const Profile& profile) {
  Profile copy;
  // A sound copy naming another account is kept as it stands, not overwritten by this profile.
  if (readProfileCopy(profile.folder, profile.name, copy) && copy.account != profile.account) return;
  writeCopyIfOther(profile.folder + "/profile", profileText(profile), 0644);
}

void refreshKeysCopy(const std::string& folder, const KeyPair& keys) {
  KeyPair copy;
  const bool otherPair = keysProblem(folder + "/keys" + kCopySuffix, &copy).empty() &&
                         std::memcmp(copy.publicKey, keys.publicKey, sizeof copy.publicKey) != 0;
  sodium_memzero(&copy, sizeof copy);
  // Likewise a sound copy holding a different key pair is left alone.
  if (otherPair) return;
  std::string text = keysText(keys);
  writeCopyIfOther(folder + "/keys", text, 0600);
  sodium_memzero(text.data(), text.size());
}

}  // namespace steamlocal
