// The client's temporary files: what killed writers leave is gone after the next write to that
// folder, a running writer's file is never taken, and no leftover, whatever pid it names, keeps a
// later writer from writing.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <set>
#include <thread>

#include "steamworks/profile.h"
#include "steamworks/workshop_store.h"
#include "sys/files/temp_files.h"
#include "tests/steam/steam_test_support.h"
#include "tests/support/replaced_file.h"

using namespace steamlocal;
using namespace steamtest;

namespace {

std::vector<std::string> temporariesIn(const std::string& folder) {
  std::vector<std::string> found;
  for (const std::string& name : listFolder(folder))
    if (tempfiles::isTemporaryName(name.c_str())) found.push_back(name);
  return found;
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += name + " ";
  return text;
}

// A file as a writer killed half-way leaves it.
bool plantFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  const bool written = ::write(fd, "half", 4) == 4;
  ::close(fd);
  return written;
}
void plant(const std::string& path) { EXPECT_TRUE(plantFile(path)) << path; }

// Leaves, in each folder given, files named as a dead writer with this process's pid would, then
// becomes steamctl (keeping the pid) with its output dropped. Arguments: the number of folders,
// the folders, then steamctl's path and arguments.
LUMA_CHILD(plantThenRunSteamctl) {
  const size_t folders = size_t(child.integer(0));
  const std::string self = std::to_string(::getpid());
  for (size_t i = 1; i <= folders; i++) {
    for (int n = 0; n < 8; n++)
      if (!plantFile(child.arg(i) + "/.tmp-" + self + "-" + std::to_string(n))) return 126;
    if (!plantFile(child.arg(i) + "/.tmp-" + self + "-1-00000000000000aa")) return 126;  // same pid, another start
  }
  std::vector<char*> argv;
  for (size_t i = 1 + folders; i < child.argCount(); i++) argv.push_back(const_cast<char*>(child.arg(i).c_str()));
  argv.push_back(nullptr);
  const int quiet = ::open("/dev/null", O_WRONLY);
  dup2(quiet, 1);
  execv(argv[0], argv.data());
  return 127;
}

// Runs steamctl with the given arguments to its end and returns its exit code; plantIn, when not
// empty, names folders where it first leaves files named as a dead writer with its own pid would.
int runSteamctl(const std::string& arguments, const std::vector<std::string>& plantIn) {
  std::vector<ChildArg> args{ChildArg(plantIn.size())};
  for (const std::string& folder : plantIn) args.emplace_back(folder);
  args.emplace_back(steamctlPath());
  for (const std::string& word : words(arguments)) args.emplace_back(word);
  Child steamctl;
  if (!steamctl.start(plantThenRunSteamctl, {}, args)) return -1;
  return steamctl.wait("steamctl " + arguments);
}

// Starts steamctl with the given arguments, its output dropped.
bool startSteamctl(Process& steamctl, const std::string& arguments) {
  return steamctl.start({.program = steamctlPath(), .args = words(arguments), .output = "/dev/null"});
}

// Alice's Workshop writer, updating her item with big content until it is killed. Arguments: the
// root, her Steam id, the item.
LUMA_CHILD(workshopWriterUntilKilled) {
  WorkshopStore store(child.arg(0));
  const CSteamID alice(uint64_t(child.integer(1)));
  const PublishedFileId_t item = PublishedFileId_t(child.integer(2));
  ItemChange c;
  c.fileName = "Castle.MAP";
  c.content = std::string(8u << 20, 'm');
  ItemMeta meta;
  for (;;) store.update(alice, item, c, meta);
}

// A writer holding its temporary file beside the target (its argument) until told to quit;
// reports 'm' once the file is made.
LUMA_CHILD(holdTemporaryFile) {
  std::string path;
  if (tempfiles::createLocked(child.arg(0), 0600, path) < 0) return 1;
  child.report('m');
  return child.waitFor('q') ? 0 : 2;
}

// A writer and its forked copy: this process writes once, so that what it keeps for its writes is
// set up, then forks (no other thread runs here) a copy that writes big files into the folder (the
// argument) while this process sweeps it as every writer does. Its exit code is the copy's: 0
// when none of its writes failed.
LUMA_CHILD(forkedWriterBesideItsSweepingParent) {
  const std::string folder = child.arg(0);
  if (!writeFileAtomic(folder + "/parent", "before the fork")) return 3;
  std::fflush(nullptr);
  const pid_t copy = fork();
  if (copy == 0) {
    const std::string big(4u << 20, 'c');
    for (int i = 0; i < 20; i++)
      if (!writeFileAtomic(folder + "/child", big)) _exit(1);
    _exit(0);
  }
  if (copy < 0) return 4;
  int status = 0;
  while (waitpid(copy, &status, WNOHANG) == 0) tempfiles::removeStale(folder);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

PublishedFileId_t publishItem(const std::string& root, const Profile& owner) {
  WorkshopStore store(root);
  ItemChange c;
  c.fileName = "Castle.MAP";
  c.content = "map bytes";
  c.title = "Castle";
  c.description = "d";
  ItemMeta meta;
  return store.publish(owner.steamId(), k_lumaAppId, c, "", meta) == k_EResultOK ? meta.id : 0;
}

struct Fixture {
  std::string root;
  Profile alice;
  PublishedFileId_t item = 0;
};

Fixture makeUsers(const std::string& tag) {
  Fixture f;
  f.root = freshRoot(tag);
  EXPECT_EQ(steamctl("user add alice"), 0);
  EXPECT_EQ(steamctl("user add bob"), 0);
  std::string error;
  EXPECT_TRUE(loadProfile(f.root, "alice", f.alice, error)) << error;
  f.item = publishItem(f.root, f.alice);
  EXPECT_NE(f.item, 0u);
  for (const char* sub : {"/stats", "/subscriptions", "/requests"}) makeFolders(f.alice.folder + sub, 0700);
  return f;
}

// Each of alice's folders and a steamctl command that writes a file there.
struct Writer {
  const char* folder;
  std::string command;
};

std::vector<Writer> writersOf(const Fixture& f) {
  std::string item = std::to_string(f.item);
  return {
      {"", "user persona alice Alicia"},
      {"/stats", "achievements reset alice"},
      {"/subscriptions", "subscribe alice " + item},
      {"/requests", "friend add alice bob"},
  };
}

}  // namespace

TEST(TempFiles, LeftoverWithTheNextWritersPidDoesNotFailItsWrite) {
  Fixture f = makeUsers("tmp-collide");
  for (const Writer& w : writersOf(f)) {
    std::string folder = f.alice.folder + w.folder;
    int code = runSteamctl(w.command, {folder});
    EXPECT_EQ(code, 0) << w.command;
    EXPECT_EQ(joined(temporariesIn(folder)), "") << w.command;
  }
  std::string out;
  EXPECT_EQ(steamctl("subscriptions alice", &out), 0);
  EXPECT_NE(out.find("Castle.MAP"), std::string::npos) << out;
}

TEST(TempFiles, SweepKeepsARunningWritersFileAndWhatIsNotOurs) {
  std::string root = freshRoot("tmp-live");
  std::string folder = root + "/f";
  ASSERT_TRUE(makeFolders(folder));
  // A live writer, busy with its temporary file.
  Child live;
  ASSERT_TRUE(live.start(holdTemporaryFile, {}, {folder + "/target"}));
  ASSERT_TRUE(live.expect('m', "the live writer's temporary file"));
  const std::vector<std::string> running = temporariesIn(folder);
  ASSERT_EQ(running.size(), 1u);
  const std::string livePid = std::to_string(live.pid());
  const std::string keep[] = {".tmp-notes", ".tmp-12x-3", "notes.txt", ".tmp-", "target.luma-tmp-"};
  // Names of the pid-named forms used before, the live process's pid among them: nobody holds them.
  const std::string drop[] = {".tmp-" + livePid + "-3", ".tmp-" + livePid + "-77-0123456789abcdef",
                              ".tmp-999999999-2", "x.luma-tmp-" + livePid + "-AbC123"};
  for (const std::string& name : keep) plant(folder + "/" + name);
  for (const std::string& name : drop) plant(folder + "/" + name);
  ASSERT_TRUE(writeFileAtomic(folder + "/target", "new"));
  for (const std::string& name : keep) EXPECT_TRUE(fileExists(folder + "/" + name)) << name;
  for (const std::string& name : drop) EXPECT_FALSE(fileExists(folder + "/" + name)) << name;
  EXPECT_TRUE(fileExists(folder + "/" + running[0])) << "the running writer's file was swept";
  std::string text;
  EXPECT_TRUE(readWholeFile(folder + "/target", text));
  EXPECT_EQ(text, "new");
  EXPECT_EQ(live.finish(), 0);
  ASSERT_TRUE(writeFileAtomic(folder + "/target", "newer"));
  EXPECT_EQ(joined(temporariesIn(folder)), "") << "its writer has gone";
}

TEST(TempFiles, KilledWritersLeaveNothingAfterTheNextWrite) {
  Fixture f = makeUsers("tmp-kills");
  std::vector<Writer> writers = writersOf(f);
  std::mt19937 random(7);

  // steamctl killed at random moments of its run, over and over.
  for (int round = 0; round < 120; round++) {
    const Writer& w = writers[round % writers.size()];
    Process steamctl;
    ASSERT_TRUE(startSteamctl(steamctl, w.command));
    usleep(useconds_t(random() % 4000));
    steamctl.kill();
  }

  // A Workshop writer killed while its temporary file is there, so that a leftover surely exists.
  const std::string itemFolder = f.root + "/workshop/items/" + std::to_string(f.item);
  bool leftover = false;
  for (int attempt = 0; attempt < 40 && !leftover; attempt++) {
    Child writer;
    ASSERT_TRUE(writer.start(workshopWriterUntilKilled, {steamUser("alice")},
                             {f.root, f.alice.steamId().ConvertToUint64(), f.item}));
    for (int i = 0; i < 6000 && temporariesIn(itemFolder).empty(); i++) usleep(10000);
    writer.kill();
    leftover = !temporariesIn(itemFolder).empty();
  }
  ASSERT_TRUE(leftover) << "no writer was caught mid-write";

  // The next write to each folder clears what the dead left there.
  for (const Writer& w : writers) {
    int code = runSteamctl(w.command, {});
    EXPECT_TRUE(code == 0 || w.command.find("friend add") != std::string::npos) << w.command << " exit " << code;
    EXPECT_EQ(joined(temporariesIn(f.alice.folder + w.folder)), "") << w.command;
  }
  WorkshopStore store(f.root);
  ItemChange c;
  c.title = "Castle again";
  ItemMeta meta;
  ASSERT_EQ(store.update(f.alice.steamId(), f.item, c, meta), k_EResultOK);
  EXPECT_EQ(joined(temporariesIn(itemFolder)), "");
}

TEST(TempFiles, ForkedWritersFileIsNotTakenForADeadOnes) {
  std::string root = freshRoot("tmp-fork");
  std::string folder = root + "/f";
  ASSERT_TRUE(makeFolders(folder));
  // The forked copy writes while its parent sweeps, and so does this process, another writer.
  Child writers;
  ASSERT_TRUE(writers.start(forkedWriterBesideItsSweepingParent, {}, {folder}));
  ReplacedFile written(folder + "/child");
  EXPECT_EQ(writers.waitWhileProgressing("the forked writer's 20 writes",
                                         [&] {
                                           tempfiles::removeStale(folder);
                                           return written.replaced();
                                         }),
            0)
      << "a write of the child failed: its file was swept";
}

// A sandboxed steamctl (in a pid namespace of its own) changes a user's profile while the client
// on the host writes in the same folder, sweeping it as every write does: the pids of the
// sandbox mean nothing here, and not one of its writes loses its file. It runs until the host's
// sweeps have met enough of the sandbox's writes under way (a temporary file there before a sweep
// and still there after it), however many writes that takes on this machine.
TEST(TempFiles, AWriterInAnotherPidNamespaceKeepsItsFile) {
  if (std::system("unshare --pid --fork --mount-proc true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "cannot make a pid namespace here (unshare --pid --fork refused); sys_temp_files_test "
                    "tests the lock routine directly";
  std::string root = freshRoot("tmp-pidns");
  ASSERT_EQ(steamctl("user add alice"), 0);
  Profile alice;
  std::string error;
  ASSERT_TRUE(loadProfile(root, "alice", alice, error)) << error;
  constexpr size_t kWritesMet = 40;
  constexpr int kMostWrites = 2000;
  const std::string enough = root + "/enough";
  std::atomic<bool> stop{false};
  std::atomic<int> hostWrites{0};
  std::set<std::string> met;  // the sandbox's temporary files a sweep left, by name
  std::thread host([&] {
    while (!stop) {
      hostWrites += writeFileAtomic(alice.folder + "/host-notes", "x") ? 1 : 0;
      for (int sweep = 0; sweep < 20; sweep++) {
        const std::vector<std::string> before = temporariesIn(alice.folder);
        tempfiles::removeStale(alice.folder);
        for (const std::string& name : temporariesIn(alice.folder))
          if (std::find(before.begin(), before.end(), name) != before.end()) met.insert(name);
      }
      if (met.size() >= kWritesMet) plantFile(enough);
    }
  });
  // steamctl is "$1"; it writes until the host has met enough. One line a write, so that its
  // progress is seen.
  const std::string script = "failed=0; i=0; while [ $i -lt " + std::to_string(kMostWrites) +
                             " ] && [ ! -e \"$2\" ]; do \"$1\" user persona alice P$i >/dev/null 2>&1 || "
                             "failed=$((failed+1)); i=$((i+1)); echo $i; done; echo failed $failed";
  std::string out;
  const int status = runWhileItWrites(
      {.program = "unshare", .args = {"--pid", "--fork", "--mount-proc", "sh", "-c", script, "sh", steamctlPath(), enough}},
      out, "the sandboxed writes");
  stop = true;
  host.join();
  EXPECT_EQ(status, 0) << out;
  std::string said = out;
  std::replace(said.begin(), said.end(), '\n', ' ');
  const std::vector<std::string> lines = words(said);
  ASSERT_GE(lines.size(), 3u) << out;
  EXPECT_EQ(lines[lines.size() - 2] + " " + lines.back(), "failed 0") << "writes in the namespace that failed";
  EXPECT_GE(met.size(), kWritesMet) << "the host's sweeps met too few writes under way in " << lines[lines.size() - 3]
                                    << " writes";
  EXPECT_GT(hostWrites.load(), 0);
  ASSERT_TRUE(loadProfile(root, "alice", alice, error)) << error;
  EXPECT_EQ(alice.persona, "P" + std::to_string(std::stoi(lines[lines.size() - 3]) - 1));
  std::printf("%s writes in the namespace, %zu of their temporary files met by the host's sweeps\n",
              lines[lines.size() - 3].c_str(), met.size());
}
