// The four files of a user's identity — "profile" (the account id) and "keys" (the key pair), and a
// copy of each — as the client writes, reads and checks them. Used by the code that opens, makes and
// repairs users; the rest of the client goes through profile.h.
#pragma once
#include <string>
#include <vector>

#include "steamworks/friends_off.h"
#include "steamworks/profile.h"

namespace steamlocal {

constexpr const char* kIdentityFiles[] = {"profile", "profile.copy", "keys", "keys.copy"};
constexpr char kDefaultListen[] = "127.0.0.1:0";

// True when any of the four is in the folder, sound or not: then the user exists, and a missing one
// is damage to repair, never a reason to make a new identity.
bool anyIdentityFile(const std::string& folder);

// The user's files besides the identity that are in folder, named for a message ("friend records,
// achievements and cloud files"); empty when there are none. A folder that holds some of them and no
// identity file has lost its identity: damage, never a place to make a new one in silence.
std::string otherUserFilesIn(const std::string& folder);
// Says that the identity of the user in folder is lost, beside what is still there, and what to do.
std::string lostIdentityText(const std::string& name, const std::string& folder, const std::string& otherFiles);

// The users of root whose profile or profile copy names the account.
std::vector<std::string> usersNamingAccount(const std::string& root, AccountID_t account);

// Reads a profile's text into p (p.name must be set): k_ESteamFriendsOn when it is a profile, else
// what is wrong with it; badAccount, when given, gets a bad account id as it is written.
ESteamFriendsOff parseProfileText(const std::string& text, Profile& p, std::string* badAccount = nullptr);
std::string profileText(const Profile& profile);
std::string keysText(const KeyPair& keys);

// What is wrong with the keys file at path, or k_ESteamFriendsOn when it can be used (then keys,
// when given, holds it).
ESteamFriendsOff keysFault(const std::string& path, KeyPair* keys);
// The same in words ("missing key pair PATH"), or empty.
std::string keysProblem(const std::string& path, KeyPair* keys);
// The profile copy in folder, when it is sound.
bool readProfileCopy(const std::string& folder, const std::string& name, Profile& copy, std::string* text = nullptr);
bool keysCopyIsGood(const std::string& folder);
// "; steamctl user repair NAME puts back its copy", or how to get the file back without one.
std::string howToRecover(const std::string& name, bool copyIsGood);

// Writes the file and then its copy: a damaged file can always be put back from the copy of the
// last content written.
bool writeWithCopy(const std::string& path, const std::string& text, unsigned mode);
// Makes the copy of a sound profile or key file equal to it when the copy is missing, damaged, or
// of the same identity (a persona changed while the copy was being written). A sound copy of
// another identity is left for steamctl user repair to name: which of the two is right, a person
// must say.
void refreshProfileCopy(const Profile& profile);
void refreshKeysCopy(const std::string& folder, const KeyPair& keys);

}  // namespace steamlocal
