// The stores that answer through callbacks — StoreStats, the Workshop's publishes and updates — on a
// slow disk (the client's sync hook holds their syncs back), the real client's writer doing them and
// this test's thread the game's: the calls return and frames run while a store waits on the disk, and
// the answer comes once it is there; stores are made in the order asked, and the user's files held by
// another program hold up no Workshop change; a game killed in the middle of its stores keeps all it
// was told was stored; a quit waits for what is being written. And a stats file that cannot be read
// (too large, a link to a device, a named pipe, a folder, no permission) is named for what it is,
// never written over, and tried again only once it changes.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "steamworks/stats_store.h"
#include "tests/steam/steam_test_support.h"
#include "tests/steam/store_answers.h"
#include "tests/support/held_lock.h"
#include "tests/support/sync_gate.h"

using namespace steamtest;
using namespace steamlocal;

namespace {

// The parts of the paths whose syncs a gate holds: the stats file, and every file of the Workshop store.
const std::string kStatsFile = "/stats/" + std::to_string(k_lumaAppId);
const std::string kWorkshopFiles = "/workshop/";

std::string statsPath(const std::string& user) { return steamRoot() + "/users/" + user + kStatsFile; }

std::string bytesOf(const std::string& path) {
  std::string text;
  readWholeFile(path, text);
  return text;
}

bool holds(const std::string& path, const std::string& line) { return contains(bytesOf(path), line); }

void startAs(const std::string& user) {
  useUser(user);
  ASSERT_TRUE(SteamAPI_Init()) << SteamAPI_LastInitError();
}

// The stats of the game that just started, as RequestCurrentStats answers them.
EResult statsReceived() {
  struct Received {
    EResult result = k_EResultNone;
    CCallback<Received, UserStatsReceived_t> callback;
    void on(UserStatsReceived_t* r) { result = r->m_eResult; }
  } received;
  received.callback.Bind(&received, &Received::on);
  received.callback.Register();
  SteamUserStats()->RequestCurrentStats();
  pumpUntil([&] { return received.result != k_EResultNone; });
  received.callback.Unregister();
  return received.result;
}

// Frames of a game at this pace, each running the callbacks.
void frames(int count, int frameMs) {
  for (int frame = 0; frame < count; frame++) {
    SteamAPI_RunCallbacks();
    std::this_thread::sleep_for(std::chrono::milliseconds(frameMs));
  }
}

// One kind of store the game asks for: what its gate holds, how it is asked, when it is answered, and
// whether what it stored is on the disk.
struct StoreKind {
  const char* what;
  const std::string& gated;
  std::function<void()> prepare;  // before the gate closes
  std::function<void()> ask;
  std::function<bool()> answered;
  std::function<bool()> onDisk;
};

}  // namespace

TEST(StoresOffTheFrame, AStoreWaitingOnTheDiskStopsNoFrameAndIsAnsweredOnceWritten) {
  StoredResults* stored = nullptr;
  Answers<RemoteStoragePublishFileResult_t>* published = nullptr;
  Answers<RemoteStorageUpdatePublishedFileResult_t>* updated = nullptr;
  PublishedFileId_t item = 0;
  const StoreKind kinds[] = {
      {"an achievement", kStatsFile, [] { EXPECT_EQ(statsReceived(), k_EResultOK); },
       [] {
         EXPECT_TRUE(SteamUserStats()->SetAchievement("EARNED_ON_A_SLOW_DISK"));
         EXPECT_TRUE(SteamUserStats()->StoreStats());
       },
       [&] { return stored->ok > 0; }, [] { return holds(statsPath("alice"), "EARNED_ON_A_SLOW_DISK=1\n"); }},
      {"a Workshop publish", kWorkshopFiles, [] { ASSERT_TRUE(writeCloud("maps/slow.map", "published slowly")); },
       [&] { published->expect(askPublish("maps/slow.map", "Slow")); }, [&] { return !published->got.empty(); },
       [] { return contentOf(1) == "published slowly"; }},  // a fresh root's first item
      {"a Workshop update", kWorkshopFiles,
       [&] {
         ASSERT_TRUE(writeCloud("maps/slow.map", "first"));
         published->expect(askPublish("maps/slow.map", "Slow"));
         ASSERT_TRUE(pumpUntil([&] { return !published->got.empty(); }));
         item = published->got[0].m_nPublishedFileId;
         ASSERT_TRUE(writeCloud("maps/slow.map", "updated slowly"));
       },
       [&] { updated->expect(askUpdate(item, "maps/slow.map")); }, [&] { return !updated->got.empty(); },
       [&] { return contentOf(item) == "updated slowly"; }},
  };
  for (const StoreKind& kind : kinds) {
    for (int frameMs : {16, 40}) {
      SCOPED_TRACE(std::string(kind.what) + ", frames of " + std::to_string(frameMs) + " ms");
      freshRoot("slow-disk");
      startAs("alice");
      StoredResults storedHere;
      Answers<RemoteStoragePublishFileResult_t> publishedHere;
      Answers<RemoteStorageUpdatePublishedFileResult_t> updatedHere;
      stored = &storedHere;
      published = &publishedHere;
      updated = &updatedHere;
      kind.prepare();
      SyncGate gate(kind.gated);
      kind.ask();
      // The call returned: the client's writer waits at the gate, not this thread.
      ASSERT_TRUE(gate.waitUntilHeld());
      frames(10, frameMs);
      EXPECT_EQ(gate.held(), 1) << "the frames ran while the store waited on the disk";
      EXPECT_FALSE(kind.answered()) << "no answer before it is on the disk";
      EXPECT_FALSE(kind.onDisk());
      EXPECT_TRUE(SteamAPI_Storing());
      EXPECT_STREQ(SteamAPI_UnstoredStatsReason(), "") << "being written is not unstored";

      gate.open();
      EXPECT_TRUE(pumpUntil([&] { return kind.answered(); }));
      EXPECT_TRUE(kind.onDisk()) << "on the disk once answered";
      EXPECT_FALSE(SteamAPI_Storing());
      EXPECT_EQ(storedHere.failed, 0);
      SteamAPI_Shutdown();
    }
  }
}

namespace {
// The answers of Workshop calls of both kinds, by the label each call was asked under, in the order
// they came.
struct ArrivalOrder {
  std::vector<std::string> labels;
  template <class P>
  struct Arrival {
    ArrivalOrder* order;
    std::string label;
    CCallResult<Arrival, P> result;
    void on(P* answer, bool) { order->labels.push_back(answer->m_eResult == k_EResultOK ? label : label + " failed"); }
  };
  std::vector<std::shared_ptr<void>> waiting;
  template <class P>
  void expect(SteamAPICall_t call, const std::string& label) {
    auto arrival = std::make_shared<Arrival<P>>();
    arrival->order = this;
    arrival->label = label;
    arrival->result.Set(call, arrival.get(), &Arrival<P>::on);
    waiting.push_back(arrival);
  }
  void publish(const char* file, const std::string& label) {
    expect<RemoteStoragePublishFileResult_t>(askPublish(file, label.c_str()), label);
  }
  void update(PublishedFileId_t id, const char* file, const std::string& label) {
    expect<RemoteStorageUpdatePublishedFileResult_t>(askUpdate(id, file), label);
  }
};
}  // namespace

TEST(StoresOffTheFrame, StoresAreMadeInTheOrderAskedAndHeldFilesHoldUpNoWorkshopChange) {
  freshRoot("store-order");
  std::string out;
  ASSERT_EQ(steamctl("user add alice", &out), 0) << out;
  startAs("alice");
  ASSERT_EQ(statsReceived(), k_EResultOK);
  SyncGate slowDisk("/", false);
  slowDisk.delayEach(std::chrono::milliseconds(5));
  StoredResults stored;
  ArrivalOrder order;
  ASSERT_TRUE(writeCloud("maps/a.map", "a, first"));
  ASSERT_TRUE(writeCloud("maps/b.map", "b"));
  order.publish("maps/a.map", "publish a");
  SteamUserStats()->SetAchievement("FIRST");
  SteamUserStats()->StoreStats();
  // Item ids are handed out from 1.
  const PublishedFileId_t a = 1;
  ASSERT_TRUE(writeCloud("maps/a.map", "a, second"));
  order.update(a, "maps/a.map", "update a");
  order.publish("maps/b.map", "publish b");
  SteamUserStats()->SetAchievement("SECOND");
  SteamUserStats()->StoreStats();
  ASSERT_TRUE(writeCloud("maps/a.map", "a, third"));
  order.update(a, "maps/a.map", "update a again");
  ASSERT_TRUE(writeCloud("maps/a.map", "a, after the calls"));

  ASSERT_TRUE(pumpUntil([&] { return order.labels.size() == 4 && !SteamAPI_Storing(); }));
  EXPECT_EQ(order.labels, (std::vector<std::string>{"publish a", "update a", "publish b", "update a again"}));
  EXPECT_EQ(contentOf(a), "a, third") << "each change with the cloud file as it was at its call";
  EXPECT_EQ(contentOf(a + 1), "b");
  EXPECT_EQ(bytesOf(statsPath("alice")), "FIRST=1\nSECOND=1\n");
  EXPECT_GE(stored.ok, 1);
  EXPECT_GT(slowDisk.passed(), 0);

  // alice's files held by another program: the achievement waits, the Workshop change does not.
  Process holder;
  ASSERT_TRUE(holdLock(holder, steamRoot() + "/users/alice/files.lock", 30));
  SteamUserStats()->SetAchievement("WHILE_HELD");
  SteamUserStats()->StoreStats();
  ASSERT_TRUE(writeCloud("maps/c.map", "c"));
  order.publish("maps/c.map", "publish c");
  EXPECT_TRUE(pumpUntil([&] { return order.labels.size() == 5; })) << "published while alice's files are held";
  EXPECT_EQ(contentOf(a + 2), "c");
  EXPECT_TRUE(holder.running());
  EXPECT_FALSE(holds(statsPath("alice"), "WHILE_HELD"));
  holder.kill();
  EXPECT_TRUE(pumpUntil([&] { return holds(statsPath("alice"), "WHILE_HELD=1\n"); }));
  EXPECT_EQ(stored.failed, 0);
  SteamAPI_Shutdown();
}

namespace {
// A game that earns an achievement and publishes an item each round, on a disk whose every sync takes
// a few milliseconds, and reports each round once both are answered as stored — until it is killed.
LUMA_CHILD(storeUntilKilled) {
  SyncGate slowDisk("/", false);
  slowDisk.delayEach(std::chrono::milliseconds(child.integer(0)));
  if (!SteamAPI_Init()) return 1;
  StoredResults stored;
  Answers<RemoteStoragePublishFileResult_t> published;
  for (int round = 1;; round++) {
    const std::string name = "ROUND_" + std::to_string(round), file = "maps/round" + std::to_string(round) + ".map";
    SteamUserStats()->SetAchievement(name.c_str());
    SteamUserStats()->StoreStats();
    if (!writeCloud(file.c_str(), name)) return 2;
    published.expect(askPublish(file.c_str(), name.c_str()));
    if (!pumpUntil([&] { return stored.ok >= round && int(published.got.size()) >= round; })) return 3;
    if (published.got.back().m_eResult != k_EResultOK) return 4;
    child.report(round);
  }
}
}  // namespace

TEST(StoresOffTheFrame, AGameKilledMidStoreKeepsAllItWasToldWasStored) {
  struct Case {
    int syncMs;
    int killAfter;  // rounds reported
  } cases[] = {{1, 1}, {3, 4}, {2, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE("syncs of " + std::to_string(c.syncMs) + " ms, killed after round " + std::to_string(c.killAfter));
    freshRoot("store-kill");
    std::string out;
    ASSERT_EQ(steamctl("user add alice", &out), 0) << out;
    Child game;
    ASSERT_TRUE(game.start(storeUntilKilled, {steamUser("alice")}, {c.syncMs}));
    int round = 0;
    while (round < c.killAfter) ASSERT_TRUE(game.receive(round, "the next round stored"));
    // Right after its report: the game is in the middle of the next round's stores.
    ASSERT_EQ(kill(game.pid(), SIGKILL), 0);
    game.wait("alice's game to die");

    const std::string stats = bytesOf(statsPath("alice"));
    for (int i = 1; i <= round; i++) {
      EXPECT_TRUE(contains(stats, "ROUND_" + std::to_string(i) + "=1\n")) << i << " in:\n" << stats;
      EXPECT_EQ(contentOf(PublishedFileId_t(i)), "ROUND_" + std::to_string(i));
    }
    StatsStore file;
    EXPECT_TRUE(file.load(statsPath("alice")));
    EXPECT_TRUE(file.damagedLines().empty()) << "whole lines only:\n" << stats;
    startAs("alice");
    for (int i = 1; i <= round; i++) {
      bool earned = false;
      EXPECT_TRUE(SteamUserStats()->GetAchievement(("ROUND_" + std::to_string(i)).c_str(), &earned) && earned) << i;
    }
    SteamAPI_Shutdown();
  }
}

TEST(StoresOffTheFrame, AQuitWaitsForWhatIsBeingWrittenAndLeavesWhatWaitsForALock) {
  freshRoot("store-quit");
  std::string out;
  ASSERT_EQ(steamctl("user add alice", &out), 0) << out;
  {
    startAs("alice");
    ASSERT_TRUE(writeCloud("maps/last.map", "published at quit"));
    ASSERT_TRUE(writeCloud("maps/queued.map", "queued behind it"));
    SyncGate gate(kWorkshopFiles);
    SteamUserStats()->SetAchievement("EARNED_AT_QUIT");
    SteamUserStats()->StoreStats();
    Answers<RemoteStoragePublishFileResult_t> published;
    published.expect(askPublish("maps/last.map", "Last"));
    ASSERT_TRUE(gate.waitUntilHeld());
    published.expect(askPublish("maps/queued.map", "Queued"));
    // The disk lets the publish through a moment after the quit began.
    std::thread disk([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      gate.open();
    });
    SteamAPI_Shutdown();
    disk.join();
    EXPECT_TRUE(holds(statsPath("alice"), "EARNED_AT_QUIT=1\n"));
    EXPECT_EQ(contentOf(1), "published at quit") << "written whole before the quit ended";
    EXPECT_EQ(contentOf(2), "queued behind it") << "what waited behind it is written too";
  }

  // Held by another program at the quit: a last try, and the quit goes on without waiting for it.
  startAs("alice");
  Process holder;
  ASSERT_TRUE(holdLock(holder, steamRoot() + "/users/alice/files.lock", 30));
  SteamUserStats()->SetAchievement("HELD_AT_QUIT");
  SteamUserStats()->StoreStats();
  EXPECT_TRUE(pumpUntil([] { return *SteamAPI_UnstoredStatsReason() != 0; }));
  EXPECT_FALSE(SteamAPI_Storing());
  SteamAPI_Shutdown();
  EXPECT_TRUE(holder.running()) << "the quit did not wait for the holder";
  holder.kill();
  EXPECT_FALSE(holds(statsPath("alice"), "HELD_AT_QUIT"));
  EXPECT_TRUE(holds(statsPath("alice"), "EARNED_AT_QUIT=1\n"));
}

// Each a real file in the stats file's place. The game's calls go on, the file is said for what it is
// once, left as it is, and stored over only once someone has changed it.
TEST(UnreadableStatsFile, IsNamedNeverWrittenOverAndTriedAgainOnceItChanges) {
  struct Case {
    const char* what;
    std::function<bool(const std::string& path)> make;
    std::string says;  // after the path
    std::function<bool(const std::string& path)> mend;
    std::string storedAfter;
  } cases[] = {
      {"1 GB", [](const std::string& p) { return writeFileAtomic(p, "KEPT=1\n") && ::truncate(p.c_str(), 1l << 30) == 0; },
       " is too large (1073741824 bytes, at most 1048576)", [](const std::string& p) { return ::truncate(p.c_str(), 7) == 0; },
       "EARNED=1\nKEPT=1\n"},
      {"a link to /dev/zero", [](const std::string& p) { return ::symlink("/dev/zero", p.c_str()) == 0; },
       " is a link to /dev/zero, a character device, not a file", [](const std::string& p) { return removeFile(p); },
       "EARNED=1\n"},
      {"a named pipe", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; },
       " is a named pipe, not a file", [](const std::string& p) { return removeFile(p); }, "EARNED=1\n"},
      {"a folder", [](const std::string& p) { return makeFolders(p + "/inside"); }, " is a folder, not a file",
       [](const std::string& p) { return removeTree(p); }, "EARNED=1\n"},
      {"a file without permission to read it",
       [](const std::string& p) { return writeFileAtomic(p, "KEPT=1\n", 0600) && ::chmod(p.c_str(), 0) == 0; },
       " (Permission denied)", [](const std::string& p) { return ::chmod(p.c_str(), 0600) == 0; },
       "EARNED=1\nKEPT=1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (geteuid() == 0 && std::string(c.says) == " (Permission denied)") {
      std::printf("skipped: %s (root reads any file)\n", c.what);
      continue;
    }
    freshRoot("stats-unreadable");
    std::string out;
    ASSERT_EQ(steamctl("user add alice", &out), 0) << out;
    const std::string path = statsPath("alice");
    ASSERT_TRUE(makeFolders(steamRoot() + "/users/alice/stats"));
    ASSERT_TRUE(c.make(path));
    const FileStamp before = stampOf(path);
    // A named pipe's reader that waits for a writer would be let go by this one after a long while,
    // which leaves a mark first.
    Process lateWriter;
    ASSERT_TRUE(lateWriter.start({.program = "/bin/sh",
                                  .args = {"-c", "sleep 30; : > \"$1.late\"; [ -p \"$1\" ] && : > \"$1\"", "sh", path}}));

    startAs("alice");
    EXPECT_EQ(statsReceived(), k_EResultFail);
    StoredResults stored;
    SteamUserStats()->SetAchievement("EARNED");
    SteamUserStats()->StoreStats();
    ASSERT_TRUE(pumpUntil([&] { return stored.failed > 0; }));
    const std::string said = SteamAPI_UnstoredStatsReason();
    EXPECT_TRUE(contains(said, path + c.says)) << said;
    EXPECT_FALSE(contains(said, "No such file")) << said;
    // Longer than the writer's pause after a failure: a file left as it is is not tried again.
    frames(150, 16);
    EXPECT_EQ(stored.failed, 1) << "tried again while nobody changed the file";
    EXPECT_EQ(stampOf(path), before) << "left as it was";
    EXPECT_FALSE(fileExists(path + ".late")) << "a call waited for the pipe's writer";

    ASSERT_TRUE(c.mend(path));
    EXPECT_TRUE(pumpUntil([&] { return stored.ok > 0; })) << "stored once the file changed";
    EXPECT_STREQ(SteamAPI_UnstoredStatsReason(), "");
    EXPECT_EQ(bytesOf(path), c.storedAfter);
    SteamAPI_Shutdown();
    lateWriter.kill();
  }
}
