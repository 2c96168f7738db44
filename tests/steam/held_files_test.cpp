// Another program holding a user's files — flock(1), or a steamctl stopped in the middle of a
// change — or the Workshop store, beside the game and steamctl. The game (this test's own thread, on
// the real client) starts and plays without waiting for it and stores what it could not once the files
// or the store are free; no start waits behind another; steamctl says what it waits for and gives up
// after its bound with nothing changed; the lock file can neither be bypassed nor turned against the
// process that takes it; and an achievements reset waiting beside a starting game wipes nothing the
// game shows.
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

#include "steamworks/friends_store.h"
#include "steamworks/user_lock.h"
#include "steamworks/workshop_store.h"
#include "tests/steam/steam_test_support.h"
#include "tests/steam/store_answers.h"
#include "tests/support/held_lock.h"
#include "tests/support/output_file.h"

using namespace steamtest;
using namespace steamlocal;

namespace {

std::string userFile(const std::string& user, const std::string& file) {
  return steamRoot() + "/users/" + user + "/" + file;
}

// steamctl on the current root, what it says read as it comes. Its file is named after this process
// too: another run of this test in the same folder would otherwise have its steamctl's words read
// as this one's, and a steamctl stopped before it holds anything taken for a holder.
class SteamctlRun {
 public:
  explicit SteamctlRun(const std::vector<std::string>& args, const Environment& environment = {})
      : out_("steamctl-" + std::to_string(::getpid()) + "-" + std::to_string(++runs_) + ".out") {
    std::vector<std::string> line = {"--root", steamRoot()};
    line.insert(line.end(), args.begin(), args.end());
    process_.start({.program = steamctlPath(), .args = line, .environment = environment, .output = out_.path(),
                    .errors = out_.path()});
  }
  Process& process() { return process_; }
  pid_t pid() const { return process_.pid(); }
  std::string text() const { return out_.text(); }
  // True once steamctl has said part; false, and told, once it ended without saying it.
  bool waitFor(const std::string& part) { return out_.waitFor(part, process_, "steamctl"); }
  int wait() { return process_.wait("steamctl to end"); }

 private:
  static inline int runs_ = 0;
  Process process_;
  OutputFile out_;
};

// alice and bob on a fresh root; bob has asked alice, so that alice's answer makes them friends.
void aliceAndBob(const std::string& tag) {
  freshRoot(tag);
  std::string out;
  ASSERT_EQ(steamctl("user add alice", &out), 0) << out;
  ASSERT_EQ(steamctl("user add bob", &out), 0) << out;
  ASSERT_EQ(steamctl("friend add bob alice", &out), 0) << out;
}

// What holds alice's files: flock(1), or a steamctl that holds alice's and bob's files in the middle
// of a change (between the two records of their friendship), then paused as a debugger or a slow disk
// would pause it.
struct Holder {
  Process flock;
  std::unique_ptr<SteamctlRun> stopped;
  const char* command = "";  // what the system's lock table names it

  pid_t pid() const { return stopped ? stopped->pid() : flock.pid(); }
  bool running() { return stopped ? stopped->process().running() : flock.running(); }
  void end() { stopped ? (void)stopped->process().kill() : (void)flock.kill(); }
};

bool holdWithFlock(Holder& holder) {
  holder.command = "sleep";  // flock -F runs it in its own process
  return holdLock(holder.flock, userFile("alice", "files.lock"));
}

bool holdWithStoppedSteamctl(Holder& holder) {
  holder.command = "steamctl";
  holder.stopped = std::make_unique<SteamctlRun>(words("friend add alice bob"),
                                                 Environment{"LUMA_STEAMCTL_TEST_STOP_BETWEEN_FRIEND_RECORDS=1"});
  if (!holder.stopped->waitFor("stopped between the friend records")) return false;
  kill(holder.stopped->pid(), SIGSTOP);
  return true;
}

struct HolderKind {
  const char* what;
  bool (*start)(Holder&);
};
const HolderKind kHolders[] = {{"flock(1)", holdWithFlock}, {"a stopped steamctl", holdWithStoppedSteamctl}};

// A holder that lets go by itself after this: a call or a steamctl run that wrongly waits for it then
// fails its test instead of hanging it. Far longer than any right one takes.
constexpr int kHolderSeconds = 30;

std::string heldBy(pid_t pid, const char* command) {
  return "held by pid " + std::to_string(pid) + " (" + command + ")";
}

// alice's game writing one file of its cloud.
LUMA_CHILD(writeOneCloudFile) {
  if (!SteamAPI_Init()) return 1;
  const bool written = SteamRemoteStorage()->FileWrite("saves/piped.sav", "saved", 5);
  SteamAPI_Shutdown();
  return written ? 0 : 2;
}

// A game stand-in: starts the client (with the patience given, in ms, for the root's lock), says
// how that went, and runs its callbacks until asked to end.
struct StartWords {
  char text[512];
};
LUMA_CHILD(gameStart) {
  if (child.argCount() > 0) {
    LockPatience patience;
    patience.waitMs = int(child.integer(0));
    setLockPatience(patience);
  }
  StartWords said{};
  const bool started = SteamAPI_Init();
  std::snprintf(said.text, sizeof said.text, "%s%s", started ? "started" : "cannot start: ",
                started ? "" : SteamAPI_LastInitError());
  child.report(said);
  if (!started) return 1;
  while (child.poll() != 'q') {
    SteamAPI_RunCallbacks();
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  SteamAPI_Shutdown();
  return 0;
}

std::string startWords(Child& game, const std::string& what) {
  StartWords said{};
  if (!game.receive(said, what)) return "(nothing)";
  return said.text;
}

std::string bytesOf(const std::string& path) {
  std::string text;
  readWholeFile(path, text);
  return text;
}

// Every file and folder of the root's users and of its Workshop store, by path: what a change that
// did not happen leaves as it was.
std::map<std::string, std::string> rootFiles() {
  std::map<std::string, std::string> files;
  std::function<void(const std::string&)> walk = [&](const std::string& folder) {
    for (const std::string& name : listFolder(folder)) {
      const std::string path = folder + "/" + name;
      struct stat st;
      if (lstat(path.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        files[path] = "<folder>";
        walk(path);
      } else {
        files[path] = S_ISREG(st.st_mode) ? bytesOf(path) : "<not a file>";
      }
    }
  };
  walk(steamRoot() + "/users");
  walk(steamRoot() + "/workshop");
  return files;
}

std::string storeLock() { return steamRoot() + "/workshop/lock"; }

}  // namespace

// The frame's calls return while the holder still holds the files: nothing in them waited for it.
TEST(HeldFiles, TheGameStartsAndPlaysWhileAnotherProgramHoldsItsFilesAndStoresOnceTheyAreFree) {
  for (const HolderKind& kind : kHolders) {
    for (int frameMs : {16, 40}) {
      SCOPED_TRACE(std::string(kind.what) + ", frames of " + std::to_string(frameMs) + " ms");
      aliceAndBob("held-game");
      Holder holder;
      ASSERT_TRUE(kind.start(holder));
      useUser("alice");
      ASSERT_TRUE(SteamAPI_Init()) << SteamAPI_LastInitError();
      EXPECT_TRUE(isLocked(userFile("alice", "files.lock"))) << "the start returned only once the files were free";
      StoredResults stored;
      SteamUserStats()->RequestCurrentStats();
      for (int frame = 0; frame < 20; frame++) {
        SteamAPI_RunCallbacks();
        if (frame == 3) {
          EXPECT_TRUE(SteamUserStats()->SetAchievement("HELD_UNLOCK"));
          EXPECT_TRUE(SteamUserStats()->StoreStats());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(frameMs));
      }
      EXPECT_TRUE(holder.running() && isLocked(userFile("alice", "files.lock")))
          << "every frame's calls returned while the files were held";
      // The client's writer tries the files off the frame and says who holds them.
      EXPECT_TRUE(pumpUntil([] { return *SteamAPI_UnstoredStatsReason() != 0; }));
      EXPECT_EQ(stored.ok, 0);
      EXPECT_EQ(stored.failed, 0) << "held is not failed: it is stored later";
      EXPECT_TRUE(contains(SteamAPI_UnstoredStatsReason(), "the files of alice, " + heldBy(holder.pid(), holder.command)))
          << SteamAPI_UnstoredStatsReason();

      holder.end();
      EXPECT_TRUE(pumpUntil([&] { return stored.ok > 0; })) << "stored once the files were free";
      EXPECT_STREQ(SteamAPI_UnstoredStatsReason(), "");
      EXPECT_TRUE(contains(bytesOf(userFile("alice", "stats/" + std::to_string(k_lumaAppId))), "HELD_UNLOCK=1\n"));
      bool got = false;
      EXPECT_TRUE(SteamUserStats()->GetAchievement("HELD_UNLOCK", &got) && got);
      SteamAPI_Shutdown();
    }
  }
}

// The editor's upload while another program holds the Workshop store: each publish and update returns
// its call at once, the frames keep their pace, and each change is made once the store is free, in the
// order asked, with the cloud file as it was at its call.
TEST(HeldFiles, TheGamePublishesWhileAnotherProgramHoldsTheWorkshopStoreAndIsAnsweredOnceItIsFree) {
  for (int frameMs : {16, 40}) {
    SCOPED_TRACE("frames of " + std::to_string(frameMs) + " ms");
    freshRoot("held-store");
    std::string out;
    ASSERT_EQ(steamctl("user add alice", &out), 0) << out;
    useUser("alice");
    ASSERT_TRUE(SteamAPI_Init()) << SteamAPI_LastInitError();
    Answers<RemoteStoragePublishFileResult_t> published;
    Answers<RemoteStorageUpdatePublishedFileResult_t> updated;
    ASSERT_TRUE(writeCloud("maps/old.map", "first"));
    published.expect(askPublish("maps/old.map", "Old"));
    ASSERT_TRUE(pumpUntil([&] { return published.got.size() == 1; }));
    ASSERT_EQ(published.got[0].m_eResult, k_EResultOK);
    const PublishedFileId_t old = published.got[0].m_nPublishedFileId;

    Process holder;
    ASSERT_TRUE(holdLock(holder, storeLock(), kHolderSeconds));
    ASSERT_TRUE(writeCloud("maps/new.map", "new, as at its call") && writeCloud("maps/old.map", "second"));
    published.expect(askPublish("maps/new.map", "New"));
    updated.expect(askUpdate(old, "maps/old.map"));
    published.expect(askPublish("maps/old.map", "Another"));
    ASSERT_TRUE(writeCloud("maps/new.map", "changed after the call") && writeCloud("maps/old.map", "third"));
    for (int frame = 0; frame < 20; frame++) {
      SteamAPI_RunCallbacks();
      std::this_thread::sleep_for(std::chrono::milliseconds(frameMs));
    }
    EXPECT_TRUE(holder.running() && fileIsLocked(storeLock())) << "every call returned while the store was held";
    EXPECT_EQ(published.got.size(), 1u) << "no answer while the store is held";
    EXPECT_EQ(updated.got.size(), 0u);
    EXPECT_EQ(WorkshopStore(steamRoot()).items(k_lumaAppId).size(), 1u) << "nothing made while the store is held";
    EXPECT_EQ(contentOf(old), "first");

    holder.kill();
    EXPECT_TRUE(pumpUntil([&] { return published.got.size() == 3 && updated.got.size() == 1; }))
        << "answered once the store is free";
    ASSERT_EQ(published.got.size(), 3u);
    ASSERT_EQ(updated.got.size(), 1u);
    EXPECT_EQ(published.got[1].m_eResult, k_EResultOK);
    EXPECT_EQ(published.got[1].m_nPublishedFileId, old + 1);
    EXPECT_EQ(updated.got[0].m_eResult, k_EResultOK);
    EXPECT_EQ(updated.got[0].m_nPublishedFileId, old);
    EXPECT_EQ(published.got[2].m_eResult, k_EResultOK);
    EXPECT_EQ(published.got[2].m_nPublishedFileId, old + 2) << "made in the order asked";
    EXPECT_EQ(contentOf(old + 1), "new, as at its call");
    EXPECT_EQ(contentOf(old), "second");
    EXPECT_EQ(contentOf(old + 2), "second");
    SteamAPI_Shutdown();
  }
}

// A game that quits while its publish waits for the store leaves the store as it was, and its next
// run makes nothing of it either.
TEST(HeldFiles, AGameThatQuitsWhileItsPublishWaitsLeavesTheWorkshopStoreAsItWas) {
  freshRoot("held-store-quit");
  std::string out;
  ASSERT_EQ(steamctl("user add alice", &out), 0) << out;
  ASSERT_TRUE(makeFolders(steamRoot() + "/workshop"));
  useUser("alice");
  ASSERT_TRUE(SteamAPI_Init()) << SteamAPI_LastInitError();
  ASSERT_TRUE(writeCloud("maps/unsent.map", "never published"));
  Process holder;
  ASSERT_TRUE(holdLock(holder, storeLock(), kHolderSeconds));
  const auto before = rootFiles();
  Answers<RemoteStoragePublishFileResult_t> published;
  published.expect(askPublish("maps/unsent.map", "Unsent"));
  for (int frame = 0; frame < 5; frame++) SteamAPI_RunCallbacks();
  SteamAPI_Shutdown();
  EXPECT_TRUE(holder.running()) << "the game quit while the store was held";
  holder.kill();
  const auto after = rootFiles();
  for (const auto& [path, bytes] : after) {
    if (contains(path, "/workshop/")) {
      EXPECT_EQ(before.count(path), 1u) << path << " made by a change dropped at quit";
    }
  }
  EXPECT_TRUE(WorkshopStore(steamRoot()).items(k_lumaAppId).empty());

  ASSERT_TRUE(SteamAPI_Init()) << SteamAPI_LastInitError();
  for (int frame = 0; frame < 20; frame++) {
    SteamAPI_RunCallbacks();
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  EXPECT_TRUE(published.got.empty());
  EXPECT_TRUE(WorkshopStore(steamRoot()).items(k_lumaAppId).empty());
  SteamAPI_Shutdown();
}

// A file the game reads that is a named pipe: opening it waits for another program to open it to
// write. The game's calls read none of them and go on as for a file that is not there. The writer
// here opens it only after a while, having left a mark first: a call that waited for it finds the mark.
TEST(HeldFiles, AFileThatIsAPipeNeverStopsTheGame) {
  struct Case {
    const char* what;
    std::function<std::string()> prepare;  // the file made a pipe, once made as usual
    std::function<void()> readIt;          // the game's calls that read it, and what they say
  } cases[] = {
      {"a Workshop item's content",
       [] {
         ItemChange item;
         item.fileName = "pipe.map";
         item.content = "a map";
         item.title = item.description = "Piped";
         ItemMeta meta;
         EXPECT_EQ(WorkshopStore(steamRoot()).publish(userProfile("bob").steamId(), k_lumaAppId, item, "", meta),
                   k_EResultOK);
         return steamRoot() + "/workshop/items/1/content-1";
       },
       [] {
         ItemMeta meta;
         ASSERT_TRUE(WorkshopStore(steamRoot()).load(1, meta));
         Answers<RemoteStorageDownloadUGCResult_t> downloaded;
         downloaded.expect(SteamRemoteStorage()->UGCDownload(WorkshopStore::contentHandle(meta), 0));
         ASSERT_TRUE(pumpUntil([&] { return !downloaded.got.empty(); }));
         EXPECT_EQ(downloaded.got[0].m_eResult, k_EResultFileNotFound);
       }},
      {"a file of the game's cloud",
       [] {
         const std::string cloud = userFile("alice", "cloud/" + std::to_string(k_lumaAppId));
         EXPECT_EQ(runChild("alice", writeOneCloudFile), 0);
         const auto stored = listFolder(cloud);
         EXPECT_EQ(stored.size(), 1u);
         return stored.empty() ? cloud + "/missing" : cloud + "/" + stored[0];
       },
       [] {
         char buffer[16];
         EXPECT_EQ(SteamRemoteStorage()->FileRead("saves/piped.sav", buffer, sizeof buffer), 0);
         EXPECT_EQ(SteamRemoteStorage()->GetFileSize("saves/piped.sav"), 0);
       }},
      {"a friend's lock, read for whether the friend plays", [] { return userFile("bob", "lock"); },
       [] {
         // The friend list is read as the client starts.
         EXPECT_TRUE(SteamFriends()->HasFriend(userProfile("bob").steamId(), k_EFriendFlagImmediate));
         EXPECT_FALSE(SteamFriends()->GetFriendGamePlayed(userProfile("bob").steamId(), nullptr));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    aliceAndBob("held-pipe");
    std::string out;
    ASSERT_EQ(steamctl("friend add alice bob", &out), 0) << out;
    const std::string pipe = c.prepare();
    ASSERT_TRUE((removeFile(pipe) || errno == ENOENT) && mkfifo(pipe.c_str(), 0600) == 0) << pipe;
    // Its output goes nowhere: the sleep outlives the shell killed at the end, and must not hold
    // this test's output open meanwhile.
    Process writer;
    ASSERT_TRUE(writer.start({.program = "/bin/sh",
                              .args = {"-c", "sleep \"$2\"; : > \"$1.late\"; while :; do : > \"$1\"; done", "sh", pipe,
                                       std::to_string(kHolderSeconds)},
                              .output = "/dev/null",
                              .errors = "/dev/null"}));
    useUser("alice");
    ASSERT_TRUE(SteamAPI_Init()) << SteamAPI_LastInitError();
    c.readIt();
    EXPECT_FALSE(fileExists(pipe + ".late")) << "a call waited for the program that opens the pipe to write";
    SteamAPI_Shutdown();
  }
}

TEST(HeldFiles, NoStartWaitsBehindAStartOfAUserWhoseFilesAreHeld) {
  aliceAndBob("held-starts");
  Process holder;
  ASSERT_TRUE(holdLock(holder, userFile("alice", "files.lock")));
  Child alice, bob, carol;
  ASSERT_TRUE(alice.start(gameStart, {steamUser("alice")}));
  EXPECT_EQ(startWords(alice, "alice's game to start"), "started");
  // Others start, and a user is made, while alice's game runs and her files are held.
  ASSERT_TRUE(bob.start(gameStart, {steamUser("bob")}));
  ASSERT_TRUE(carol.start(gameStart, {steamUser("carol")}));
  EXPECT_EQ(startWords(bob, "bob's game to start"), "started");
  EXPECT_EQ(startWords(carol, "carol's first start"), "started");
  std::string out;
  EXPECT_EQ(steamctl("user add dave", &out), 0) << out;
  EXPECT_TRUE(isLocked(userFile("alice", "files.lock")));
  for (Child* game : {&alice, &bob, &carol}) EXPECT_EQ(game->finish(), 0);

  // The root's lock held by another program: users that exist start; a first start and a new user
  // give up after their bound, naming the holder.
  Process rootHolder;
  ASSERT_TRUE(holdLock(rootHolder, steamRoot() + "/accounts.lock"));
  Child again, erin;
  ASSERT_TRUE(again.start(gameStart, {steamUser("alice")}));
  EXPECT_EQ(startWords(again, "alice's game to start again"), "started");
  ASSERT_TRUE(erin.start(gameStart, {steamUser("erin")}, {300}));
  EXPECT_EQ(startWords(erin, "erin's first start to give up"),
            "cannot start: gave up after 300 ms waiting for " + steamRoot() + "/accounts.lock, " +
                heldBy(rootHolder.pid(), "sleep"));
  EXPECT_EQ(erin.wait("erin's game to end"), 1);
  EXPECT_EQ(steamctl("--wait 1 user add frank", &out), 1) << out;
  EXPECT_TRUE(contains(out, "gave up after 1 s waiting for " + steamRoot() + "/accounts.lock")) << out;
  EXPECT_EQ(again.finish(), 0);
  EXPECT_FALSE(fileExists(steamRoot() + "/users/erin/profile"));
  EXPECT_FALSE(fileExists(steamRoot() + "/users/frank/profile"));
}

TEST(HeldFiles, SteamctlSaysForWhomItWaitsAndGivesUpWithNothingChanged) {
  aliceAndBob("held-steamctl");
  // Item 1 of the Workshop, alice's, to which alice (not bob) is subscribed.
  Profile alice = userProfile("alice");
  ItemChange item;
  item.fileName = "held.map";
  item.content = "a map";
  item.title = item.description = "Held";
  ItemMeta meta;
  ASSERT_EQ(WorkshopStore(steamRoot()).publish(alice.steamId(), k_lumaAppId, item, "", meta), k_EResultOK);
  ASSERT_EQ(meta.id, 1u);
  std::string out;
  ASSERT_EQ(steamctl("subscribe alice 1", &out), 0) << out;
  const std::string subscriptions = "subscriptions/" + std::to_string(k_lumaAppId);

  struct Held {
    std::string lock;                     // what another program holds
    std::string named;                    // what steamctl says it waits for
    std::vector<const char*> changes;     // each waits for it, and gives up
    const char* madeOnceFree;             // waits for it, and is made once it is free
    std::string changed, wanted;          // a file that this change makes so
  } held[] = {
      {userFile("alice", "files.lock"), "the files of alice",
       {"user persona alice Alicia", "user listen alice 127.0.0.1:27999", "friend add alice bob",
        "achievements reset alice", "user repair alice"},
       "user persona alice Alicia", userFile("alice", "profile"), "persona=Alicia\n"},
      {storeLock(), storeLock(), {"subscribe bob 1", "unsubscribe alice 1"}, "subscribe bob 1",
       userFile("bob", subscriptions), "1\n"},
  };
  for (const Held& h : held) {
    SCOPED_TRACE(h.named);
    Process holder;
    ASSERT_TRUE(holdLock(holder, h.lock, kHolderSeconds));
    const auto before = rootFiles();
    // All at once: each waits for the holder alone.
    std::vector<std::unique_ptr<SteamctlRun>> runs;
    for (const char* change : h.changes)
      runs.push_back(std::make_unique<SteamctlRun>(words(std::string("--wait 1 ") + change)));
    const std::string waiting = "steamctl: waiting for " + h.named + ", " + heldBy(holder.pid(), "sleep");
    for (size_t i = 0; i < runs.size(); i++) {
      SteamctlRun& ctl = *runs[i];
      SCOPED_TRACE(h.changes[i]);
      EXPECT_TRUE(ctl.waitFor(waiting));
      EXPECT_EQ(ctl.wait(), 1) << ctl.text();
      EXPECT_LT(ctl.text().find(waiting), ctl.text().find("gave up")) << "said while it waited";
      EXPECT_TRUE(contains(ctl.text(), "steamctl: gave up after 1 s waiting for " + h.named + ", " +
                                           heldBy(holder.pid(), "sleep") + "; nothing was changed"))
          << ctl.text();
    }
    EXPECT_TRUE(holder.running());
    EXPECT_EQ(rootFiles(), before);
    holder.kill();

    // A change waits for as long as it may, and is made once the holder lets go.
    ASSERT_TRUE(holdLock(holder, h.lock, kHolderSeconds));
    SteamctlRun ctl(words(h.madeOnceFree));
    EXPECT_TRUE(ctl.waitFor("steamctl: waiting for " + h.named));
    holder.kill();
    EXPECT_EQ(ctl.wait(), 0) << ctl.text();
    EXPECT_TRUE(contains(bytesOf(h.changed), h.wanted)) << bytesOf(h.changed);
  }
  EXPECT_EQ(steamctl("--wait soon users", &out), 1);
  EXPECT_TRUE(contains(out, "--wait needs whole seconds")) << out;
}

// files.lock deleted or replaced under a stopped change, a link in its place: a second writer stays
// out, a process never waits for itself, and nothing is made or locked outside the user's folder.
TEST(HeldFiles, TheLockFileCanNeitherBeBypassedNorTurnedAgainstItsTaker) {
  struct Case {
    const char* what;
    bool stoppedChange;                                  // a steamctl holds alice's files meanwhile
    std::function<void(const std::string& root)> tamper;  // done to alice's files.lock
    std::vector<std::string> change;                     // then run, with --wait 1
    int exitCode;
    const char* says;
  } cases[] = {
      {"deleted while held", true, [](const std::string&) { removeFile(userFile("alice", "files.lock")); },
       {"user", "persona", "alice", "Alicia"}, 1, "gave up after 1 s waiting for the files of alice, held by pid"},
      {"replaced while held", true,
       [](const std::string&) { writeFileAtomic(userFile("alice", "files.lock"), std::string(), 0600); },
       {"user", "persona", "alice", "Alicia"}, 1, "gave up after 1 s waiting for the files of alice, held by pid"},
      {"a link to bob's lock", false,
       [](const std::string&) {
         removeFile(userFile("alice", "files.lock"));
         symlink("../bob/files.lock", userFile("alice", "files.lock").c_str());
       },
       {"friend", "add", "alice", "bob"}, 1, "files.lock is a symbolic link, not a lock file: remove it"},
      {"a link out of the folder, to nothing", false,
       [](const std::string& root) {
         removeFile(userFile("alice", "files.lock"));
         symlink((root + "/made-outside.lock").c_str(), userFile("alice", "files.lock").c_str());
       },
       {"user", "persona", "alice", "Alicia"}, 1, "files.lock is a symbolic link, not a lock file: remove it"},
      {"a second name of bob's lock", false,
       [](const std::string&) {
         removeFile(userFile("alice", "files.lock"));
         link(userFile("bob", "files.lock").c_str(), userFile("alice", "files.lock").c_str());
       },
       {"friend", "add", "alice", "bob"}, 0, "alice and bob are friends"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    aliceAndBob("held-tamper");
    const std::string root = steamRoot();
    std::string out;
    ASSERT_EQ(steamctl("user persona bob Bobby", &out), 0) << "makes bob's files.lock: " << out;
    Holder stopped;
    if (c.stoppedChange) {
      ASSERT_TRUE(holdWithStoppedSteamctl(stopped));
    }
    c.tamper(root);
    const auto rootBefore = listFolder(root);
    const std::string profileBefore = bytesOf(userFile("alice", "profile"));
    std::vector<std::string> args = {"--wait", "1"};
    args.insert(args.end(), c.change.begin(), c.change.end());
    SteamctlRun ctl(args);
    EXPECT_EQ(ctl.wait(), c.exitCode) << ctl.text();
    EXPECT_TRUE(contains(ctl.text(), c.says)) << ctl.text();
    if (c.exitCode != 0) {
      EXPECT_EQ(bytesOf(userFile("alice", "profile")), profileBefore);
    }
    if (c.stoppedChange) {
      EXPECT_TRUE(contains(ctl.text(), heldBy(stopped.pid(), "steamctl"))) << ctl.text();
    }

    // The game as the other writer: its achievement waits for the change, or is refused and said.
    useUser("alice");
    ASSERT_TRUE(SteamAPI_Init()) << SteamAPI_LastInitError();
    StoredResults stored;
    SteamUserStats()->SetAchievement("TAMPERED");
    SteamUserStats()->StoreStats();
    // Stored, refused, or found held: the writer's first try has told it.
    EXPECT_TRUE(pumpUntil([&] { return stored.ok + stored.failed > 0 || *SteamAPI_UnstoredStatsReason() != 0; }));
    const bool linked = std::string(c.says).find("symbolic link") != std::string::npos;
    if (c.exitCode == 0) {
      EXPECT_EQ(stored.ok, 1);
    } else {
      EXPECT_EQ(stored.ok, 0);
      EXPECT_EQ(stored.failed, linked ? 1 : 0);
      EXPECT_TRUE(contains(SteamAPI_UnstoredStatsReason(), linked ? c.says : "held by pid")) << SteamAPI_UnstoredStatsReason();
    }
    SteamAPI_Shutdown();
    EXPECT_EQ(listFolder(root), rootBefore) << "nothing made beside the users";
    EXPECT_FALSE(fileExists(root + "/made-outside.lock"));
  }
}

// The reset checks that the game does not run, and changes the file, under the lock that the game
// also takes to read its achievements: a game that starts while the reset waits for the lock is seen.
TEST(HeldFiles, AResetWaitingBesideAStartingGameWipesNothingTheGameShows) {
  aliceAndBob("held-reset");
  const std::string stats = userFile("alice", "stats/" + std::to_string(k_lumaAppId));
  ASSERT_TRUE(makeFolders(userFile("alice", "stats")) && writeFileAtomic(stats, "EARNED_BEFORE=1\n"));
  Process holder;
  ASSERT_TRUE(holdLock(holder, userFile("alice", "files.lock")));
  SteamctlRun reset(words("achievements reset alice"));
  ASSERT_TRUE(reset.waitFor("steamctl: waiting for the files of alice"));
  useUser("alice");
  ASSERT_TRUE(SteamAPI_Init()) << SteamAPI_LastInitError();
  StoredResults stored;
  SteamUserStats()->RequestCurrentStats();
  SteamUserStats()->SetAchievement("EARNED_NOW");
  SteamUserStats()->StoreStats();
  holder.kill();
  EXPECT_EQ(reset.wait(), 1) << reset.text();
  EXPECT_TRUE(contains(reset.text(), "user alice is playing")) << reset.text();
  EXPECT_TRUE(pumpUntil([&] { return stored.ok > 0; }));
  EXPECT_EQ(bytesOf(stats), "EARNED_BEFORE=1\nEARNED_NOW=1\n");
  for (const char* name : {"EARNED_BEFORE", "EARNED_NOW"}) {
    bool got = false;
    EXPECT_TRUE(SteamUserStats()->GetAchievement(name, &got) && got) << name;
  }
  SteamAPI_Shutdown();
  std::string out;
  EXPECT_EQ(steamctl("achievements reset alice", &out), 0) << "once the game is closed: " << out;
  EXPECT_EQ(bytesOf(stats), "");
}

// A root on a small tmpfs, filled up while the game plays: the achievement is kept, the failure is
// reported, and it is stored once there is room again. Needs to mount a tmpfs; skips where it cannot.
TEST(HeldFiles, AnAchievementEarnedOnAFullDiskIsKeptAndStoredOnceThereIsRoom) {
  const std::string base = freshRoot("held-full");
  const std::string root = base + "/mounted";
  ASSERT_TRUE(makeFolders(root));
  const SmallTmpfs disk(root);
  if (!disk.mounted) GTEST_SKIP() << "cannot mount a tmpfs here (not root?): the full-disk case is not tested";
  setenv("LUMA_STEAM_ROOT", root.c_str(), 1);
  std::string out;
  ASSERT_EQ(steamctl("user add alice", &out), 0) << out;
  useUser("alice");
  ASSERT_TRUE(SteamAPI_Init()) << SteamAPI_LastInitError();
  StoredResults stored;
  SteamUserStats()->RequestCurrentStats();
  SteamAPI_RunCallbacks();
  disk.fill();
  SteamUserStats()->SetAchievement("ON_A_FULL_DISK");
  SteamUserStats()->StoreStats();
  EXPECT_TRUE(pumpUntil([&] { return stored.failed > 0; }));
  EXPECT_EQ(stored.failed, 1);
  EXPECT_EQ(stored.last, k_EResultDiskFull);
  EXPECT_TRUE(contains(SteamAPI_UnstoredStatsReason(), "No space left on device")) << SteamAPI_UnstoredStatsReason();
  bool got = false;
  EXPECT_TRUE(SteamUserStats()->GetAchievement("ON_A_FULL_DISK", &got) && got) << "kept while it cannot be stored";
  ASSERT_TRUE(disk.makeRoom());
  EXPECT_TRUE(pumpUntil([&] { return stored.ok > 0; })) << "tried again";
  EXPECT_STREQ(SteamAPI_UnstoredStatsReason(), "");
  EXPECT_EQ(bytesOf(root + "/users/alice/stats/" + std::to_string(k_lumaAppId)), "ON_A_FULL_DISK=1\n");
  SteamAPI_Shutdown();
  setenv("LUMA_STEAM_ROOT", base.c_str(), 1);
}
