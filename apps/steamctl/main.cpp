// steamctl: administers the local Steam client's root — users, friends, Workshop subscriptions
// and achievements. It works on the files directly, so the game need not run.
#include <signal.h>
#include <sodium.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "apps/steamctl/commands.h"
#include "steamworks/profile.h"
#include "steamworks/user_lock.h"

namespace {
void printUsage(std::FILE* to) {
  std::fprintf(to,
               "usage: steamctl [--root DIR] [--wait SECONDS] COMMAND ...\n"
               "  users                              list the users of the root\n"
               "  user add NAME [PERSONA]            make a user\n"
               "  user persona NAME PERSONA          change the name friends see\n"
               "  user listen NAME HOST:PORT         where NAME's game accepts friends from other machines\n"
               "  user repair NAME                   put back a damaged profile or key pair from its copy\n"
               "  user anew NAME [PERSONA]           a new account for NAME whose profile, keys and copies are all\n"
               "                                     lost; keeps NAME's other files, and friends befriend it again\n"
               "  friend add USER OTHER              ask OTHER (same root); when OTHER asked too, they are friends\n"
               "  friend list USER                   friends and open requests\n"
               "  friend remove USER OTHER           end a friendship (OTHER: user name or 64-bit id)\n"
               "  friend invite USER HOST:PORT       print USER's invitation text for another machine\n"
               "  friend accept USER 'TEXT'          befriend the sender of an invitation text\n"
               "  workshop list                      the Workshop items of the game\n"
               "  subscribe USER ITEM                subscribe USER to a Workshop item\n"
               "  unsubscribe USER ITEM\n"
               "  subscriptions USER\n"
               "  achievements USER                  show USER's achievements\n"
               "  achievements reset USER [NAME]     clear one or all of USER's achievements\n"
               "The root is --root, else LUMA_STEAM_ROOT, else the XDG data folder.\n"
               "A change waits for a user's files or the Workshop store that another program holds\n"
               "(the game storing its achievements or publishing, another steamctl) up to --wait\n"
               "seconds, 30 by default, then gives up with status 1 and nothing changed.\n");
}
}  // namespace

// Usage errors exit with 2, apart from the 1 that fail returns for a command that went wrong.
int usage() {
  printUsage(stderr);
  return 2;
}

int fail(const std::string& message) {
  warn(message);
  return 1;
}

void warn(const std::string& message) { std::fprintf(stderr, "steamctl: %s\n", message.c_str()); }

namespace {
constexpr int kDefaultWaitSeconds = 30;
constexpr int kMaxWaitSeconds = 24 * 60 * 60;

// Whole seconds, 0 to a day; false on anything else.
bool parseSeconds(const std::string& text, int& seconds) {
  // Five digits at most keeps atoi from overflowing, and the limit then caps the value at a day:
  // 90000 is refused and 86400 accepted.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  seconds = std::atoi(text.c_str());
  return seconds <= kMaxWaitSeconds;
}

// Says, within a second, that a change waits and for whom; gives up after the wait asked for.
void waitAsAsked(int seconds) {
  steamlocal::LockPatience patience;
  // At most a day, 86,400,000 ms, which fits in an int.
  patience.waitMs = seconds * 1000;
  patience.sayWaiting = [](const std::string& what) {
    std::fprintf(stderr, "steamctl: waiting for %s ...\n", what.c_str());
    std::fflush(stderr);
  };
  // The files are locked before anything is changed.
  patience.advice = "; nothing was changed: run it again when that program is done, or wait longer with "
                    "steamctl --wait SECONDS";
  // Called before any command is dispatched, so the patience is in place for the locks that
  // commands take.
  steamlocal::setLockPatience(patience);
}

int run(int argc, char** argv) {
  // libsodium must be started before any of its functions; the commands use it for keys and for
  // wiping them.
  if (sodium_init() < 0) return fail("the crypto library cannot start");
  Args args(argv + 1, argv + argc);
  std::string root;
  int waitSeconds = kDefaultWaitSeconds;
  // The options may come in either order and repeat; a later one replaces the earlier value.
  while (!args.empty() && (args[0] == "--root" || args[0] == "--wait")) {
    if (args[0] == "--root") {
      if (args.size() < 2 || args[1].empty()) return fail("--root needs a folder: steamctl --root DIR COMMAND ...");
      root = args[1];
    } else if (args.size() < 2 || !parseSeconds(args[1], waitSeconds)) {
      return fail("--wait needs whole seconds, 0 to " + std::to_string(kMaxWaitSeconds) +
                  ": steamctl --wait SECONDS COMMAND ...");
    }
    args.erase(args.begin(), args.begin() + 2);
  }
  // The wait applies whether or not --wait was given, 30 seconds by default.
  waitAsAsked(waitSeconds);
  // Without --root, the root comes from steamRoot, which the usage text describes as
  // LUMA_STEAM_ROOT and then the XDG data folder.
  if (root.empty()) root = steamlocal::steamRoot();
  if (args.empty()) return usage();
  std::string command = args[0];
  // Commands get only their own arguments: "friend list ann" reaches cmdFriend as {list, ann}.
  args.erase(args.begin());
  if (command == "users") return cmdUsers(root, args);
  if (command == "user") return cmdUser(root, args);
  if (command == "friend") return cmdFriend(root, args);
  if (command == "workshop") return cmdWorkshop(root, args);
  if (command == "subscribe") return cmdSubscribe(root, args, true);
  if (command == "unsubscribe") return cmdSubscribe(root, args, false);
  if (command == "subscriptions") return cmdSubscriptions(root, args);
  if (command == "achievements") return cmdAchievements(root, args);
  if (command == "help" || command == "--help" || command == "-h") {
    printUsage(stdout);
    return 0;
  }
  // An unknown command is named before the usage text and exits with 2 like any usage error.
  std::fprintf(stderr, "steamctl: unknown command \"%s\"\n", command.c_str());
  return usage();
}
}  // namespace

int main(int argc, char** argv) {
  // Past a file-size limit a write fails and says so, rather than the process dying in silence.
  signal(SIGXFSZ, SIG_IGN);
  const int code = run(argc, argv);
  // What was printed (an invitation, a listing) must have reached its reader.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "steamctl: cannot write the output: %s\n", std::strerror(errno));
    // A write failure turns success into 1 but keeps an earlier failure's own code, such as 2 for
    // usage.
    return code == 0 ? 1 : code;
  }
  return code;
}
