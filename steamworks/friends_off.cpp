#include "steamworks/friends_off.h"

#include "steamworks/identity_files.h"

namespace steamlocal {

namespace {
bool isIdentityFault(ESteamFriendsOff kind) {
  return kind >= k_ESteamFriendsOffProfileMissing && kind <= k_ESteamFriendsOffKeysDamaged;
}
}  // namespace

std::string FriendsOff::what() const {
  switch (kind) {
    case k_ESteamFriendsOn: return std::string();
    case k_ESteamFriendsOffPortTaken:
      return "cannot listen for friends on address " + subject + " port " + detail + ": another program holds that port";
    case k_ESteamFriendsOffCannotListen: return "cannot listen for friends on " + subject + ": " + detail;
    case k_ESteamFriendsOffBadListenAddress: return "bad listening address " + subject;
    case k_ESteamFriendsOffProfileMissing: return "missing profile " + subject;
    case k_ESteamFriendsOffProfileUnreadable: return "damaged profile " + subject + " (unreadable)";
    case k_ESteamFriendsOffProfileNoAccount: return "damaged profile " + subject + " (no account id)";
    case k_ESteamFriendsOffProfileBadAccount:
      return "damaged profile " + subject + " (bad account id \"" + detail + "\")";
    case k_ESteamFriendsOffKeysMissing: return "missing key pair " + subject;
    case k_ESteamFriendsOffKeysDamaged: return "damaged key pair " + subject;
    case k_ESteamFriendsOffKeysNotMadeYet: return "cannot make the first key pair now: " + detail;
    case k_ESteamFriendsOffIdentityLost:
      return "lost identity: no profile, keys or copies of them in " + subject + "; put them back from a backup, " +
             "or give " + detail + " a new account: steamctl user anew " + detail;
  }
  return "friends are off";
}

std::string FriendsOff::text() const { return isIdentityFault(kind) ? what() + howToRecover(user, copyKept) : what(); }

}  // namespace steamlocal
