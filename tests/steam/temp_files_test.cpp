// The client's temporary files: what killed writers leave is gone after the next write to that
// folder, a running writer's file is never taken, and no leftover, whatever pid it names, keeps a
// later writer from writing.
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <random>
#include <thread>

#include "steamworks/profile.h"
#include "steamworks/workshop_store.h"
#include "sys/files/temp_files.h"
#include "tests/steam/steam_test_support.h"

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

void plant(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd >= 0) {
    EXPECT_EQ(::write(fd, "half", 4), 4);
    ::close(fd);
  }
}

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> words;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    if (end > pos) words.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return words;
}

// Starts steamctl with the given arguments as a child of this test; plantIn, when not empty, is
// a folder where the child first leaves files named as a dead writer with its own pid would.
pid_t startSteamctl(const std::string& arguments, const std::vector<std::string>& plantIn = {}) {
  std::vector<std::string> words = split(arguments);
  std::string program = steamctlPath();
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    std::string self = std::to_string(::getpid());
    for (const std::string& folder : plantIn) {
      for (int n = 0; n < 8; n++) plant(folder + "/.tmp-" + self + "-" + std::to_string(n));
      plant(folder + "/.tmp-" + self + "-1-00000000000000aa");  // same pid, another start
    }
    std::vector<char*> argv{program.data()};
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int quiet = ::open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    execv(program.c_str(), argv.data());  // keeps this pid
    _exit(127);
  }
  liveChildren().push_back(pid);
  return pid;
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
    int code = waitChild(startSteamctl(w.command, {folder}));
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
  Signal made, done;
  pid_t live = startChild("x", [&] {
    std::string path;
    if (tempfiles::createLocked(folder + "/target", 0600, path) < 0) return 1;
    made.send();
    done.wait();
    return 0;
  });
  ASSERT_TRUE(made.wait());
  const std::vector<std::string> running = temporariesIn(folder);
  ASSERT_EQ(running.size(), 1u);
  const std::string livePid = std::to_string(live);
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
  done.send();
  EXPECT_EQ(waitChild(live), 0);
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
    pid_t pid = startSteamctl(w.command);
    usleep(useconds_t(random() % 4000));
    kill(pid, SIGKILL);
    waitChild(pid);
  }

  // A Workshop writer killed while its temporary file is there, so that a leftover surely exists.
  const std::string itemFolder = f.root + "/workshop/items/" + std::to_string(f.item);
  const std::string big(8u << 20, 'm');
  bool leftover = false;
  for (int attempt = 0; attempt < 40 && !leftover; attempt++) {
    pid_t writer = startChild("alice", [&] {
      WorkshopStore store(f.root);
      ItemChange c;
      c.fileName = "Castle.MAP";
      c.content = big;
      ItemMeta meta;
      for (;;) store.update(f.alice.steamId(), f.item, c, meta);
      return 0;
    });
    for (int i = 0; i < 6000 && temporariesIn(itemFolder).empty(); i++) usleep(10000);
    kill(writer, SIGKILL);
    waitChild(writer);
    leftover = !temporariesIn(itemFolder).empty();
  }
  ASSERT_TRUE(leftover) << "no writer was caught mid-write";

  // The next write to each folder clears what the dead left there.
  for (const Writer& w : writers) {
    int code = waitChild(startSteamctl(w.command));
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
  ASSERT_TRUE(writeFileAtomic(folder + "/parent", "before the fork"));
  // The child writes big files while this process sweeps the folder as every writer does.
  pid_t child = startChild("x", [&] {
    const std::string big(4u << 20, 'c');
    for (int i = 0; i < 20; i++)
      if (!writeFileAtomic(folder + "/child", big)) return 1;
    return 0;
  });
  int status = -1;
  while (waitpid(child, &status, WNOHANG) == 0) tempfiles::removeStale(folder);
  liveChildren().erase(std::remove(liveChildren().begin(), liveChildren().end(), child), liveChildren().end());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a write of the child failed: its file was swept";
}

// A sandboxed steamctl (in a pid namespace of its own) changes a user's profile while the client
// on the host writes in the same folder, sweeping it as every write does: the pids of the
// sandbox mean nothing here, and not one of its writes loses its file.
TEST(TempFiles, AWriterInAnotherPidNamespaceKeepsItsFile) {
  if (std::system("unshare --pid --fork --mount-proc true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "cannot make a pid namespace here (unshare --pid --fork refused); sys_temp_files_test "
                    "tests the lock routine directly";
  std::string root = freshRoot("tmp-pidns");
  ASSERT_EQ(steamctl("user add alice"), 0);
  Profile alice;
  std::string error;
  ASSERT_TRUE(loadProfile(root, "alice", alice, error)) << error;
  constexpr int kWrites = 150;
  std::atomic<bool> stop{false};
  std::atomic<int> hostWrites{0};
  std::thread host([&] {
    while (!stop) hostWrites += writeFileAtomic(alice.folder + "/host-notes", "x") ? 1 : 0;
  });
  const std::string script = "failed=0; i=0; while [ $i -lt " + std::to_string(kWrites) + " ]; do " + steamctlPath() +
                             " user persona alice P$i >/dev/null 2>&1 || failed=$((failed+1)); i=$((i+1)); done; "
                             "echo $failed";
  std::string out;
  FILE* p = popen(("unshare --pid --fork --mount-proc sh -c '" + script + "'").c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  const int status = pclose(p);
  stop = true;
  host.join();
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, "0\n") << "writes in the namespace that failed";
  EXPECT_GT(hostWrites.load(), 0);
  ASSERT_TRUE(loadProfile(root, "alice", alice, error)) << error;
  EXPECT_EQ(alice.persona, "P" + std::to_string(kWrites - 1));
}
