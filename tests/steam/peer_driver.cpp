// A small game stand-in on the real client library, for tests and for measuring the peer network:
//   send|receive FRIEND COUNT      full-size packets to a friend, each acknowledged; or receive them
//                                  (each waits for the other to be seen playing and to finish)
//   stream FRIEND SECONDS FRAME_MS START_MS [QUIET_MS]
//                                  a 16 KiB packet a frame both ways, in spells with quiet between
//                                  (three dead-connection times unless given), from START_MS (wall
//                                  clock) on; counts lost and reordered packets
//   burst FRIEND COUNT SIZE [await]
//                                  COUNT packets of SIZE bytes sent at once (with await: once the
//                                  friend is seen playing), then callbacks until he says he is done
//   late FRIEND COUNT SECONDS [STOP_FILE]
//                                  a game that reads nothing for SECONDS, or till STOP_FILE exists
//                                  (saying when packets wait), then reads a friend's packets
//   fill FRIEND SIZE               packets of SIZE bytes to a friend who never reads, until refused;
//                                  then callbacks until he has left; prints the resident memory
//   watch FRIEND SECONDS [FRAME_MS [STOP_FILE]]
//                                  whether a friend reads as playing, every frame (16 ms unless
//                                  given), for SECONDS or till STOP_FILE exists; fails when he ever
//                                  reads as not playing or a session fails
//   quiet SECONDS [STOP_FILE]      a game that only runs its callbacks
//   listen SECONDS [STOP_FILE]     a listening game (till STOP_FILE exists, if given): the packets
//                                  waiting read and answered each frame, a save
//                                  (a file written beside the user's profile and renamed into place)
//                                  every 250 ms; prints the time its callbacks take (the wall clock's,
//                                  and the CPU time of its thread: on average, the longest, and in
//                                  its costliest second), its most open descriptors, the saves that
//                                  failed and the sessions told failed
//   pings FRIEND SECONDS FRAME_MS  a small numbered packet a frame to a listening friend, then
//                                  callbacks until each accepted one is answered, a session is told
//                                  failed, or the dead-connection time passed;
//                                  prints when the first answer came, packets accepted and answered,
//                                  sessions told failed and the connections left at the end
//   hellos PORT TARGET NAMED CONNECTIONS HOSTS SECONDS
//                                  strangers keeping CONNECTIONS connections saying hello to TARGET in
//                                  NAMED's name with this user's keys, from HOSTS addresses
//   logins PORT TARGET COUNT       a friend's handshake and round trip, COUNT times
//   flood PORT TARGET CHANNEL SECONDS
//                                  a friend flooding one channel of TARGET's game with small packets
// Root and user come from LUMA_STEAM_ROOT and LUMA_STEAM_USER; FRIEND is a Steam id, TARGET and
// NAMED user names of the root. Exit code 0 means all went well.
#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/cpu_clock.h"
#include "steamworks/client.h"
#include "steamworks/friends_store.h"
#include "steamworks/peer_network.h"
#include "steamworks/steam_api.h"
#include "sys/files/temp_files.h"
#include "tests/steam/peer_scripts.h"

namespace {
using Clock = std::chrono::steady_clock;
constexpr uint32_t kPacket = uint32_t(steamlocal::kMaxP2PPacket);
constexpr int kRounds = 60000;  // a hung peer ends the run, about a minute
constexpr size_t kStreamPacket = 16384;

void pattern(std::vector<unsigned char>& data, int index) {
  for (size_t i = 0; i < data.size(); i++) data[i] = (unsigned char)(i * 13 + size_t(index) * 7);
}

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Whether a mode that runs for `seconds` from `start`, or till `stopFile` exists (if given), goes on.
bool goesOn(Clock::time_point start, double seconds, const std::string& stopFile) {
  return since(start) < seconds && (stopFile.empty() || access(stopFile.c_str(), F_OK) != 0);
}

struct Acceptor {
  CCallback<Acceptor, P2PSessionRequest_t> request;
  CCallback<Acceptor, P2PSessionConnectFail_t> failure;
  int failures = 0;
  Acceptor() {
    request.Bind(this, &Acceptor::on);
    request.Register();
    failure.Bind(this, &Acceptor::failed);
    failure.Register();
  }
  void on(P2PSessionRequest_t* r) {
    if (SteamFriends()->HasFriend(r->m_steamIDRemote, k_EFriendFlagImmediate))
      SteamNetworking()->AcceptP2PSessionWithUser(r->m_steamIDRemote);
  }
  void failed(P2PSessionConnectFail_t*) { failures++; }
};

// Frames paced at `frame`, as a game's loop is.
struct Pacer {
  std::chrono::milliseconds frame;
  Clock::time_point next = Clock::now();
  void wait() {
    next += frame;
    std::this_thread::sleep_until(next);
    if (Clock::now() > next + frame) next = Clock::now();
  }
};

// The time in which the client finds a connection dead, under its keep-alive setting.
std::chrono::milliseconds deadTime() {
  steamlocal::Client* c = steamlocal::client();
  return c && c->network ? c->network->keepAliveTime() * steamlocal::kDeadKeepAlives : steamlocal::kDeadTime;
}

size_t connections() {
  steamlocal::Client* c = steamlocal::client();
  return c && c->network ? c->network->connectionCount() : 0;
}

// The sender says "done" once every packet is acknowledged; the receiver stays till then, so that
// none of its acknowledgements is lost with its closing connection, and answers "bye".
int sendOrReceive(const std::string& mode, CSteamID peer, int count, const Acceptor& acceptor) {
  const bool sending = mode == "send";
  const auto begun = Clock::now();
  std::vector<unsigned char> data(kPacket), buffer(kPacket);
  int done = 0;
  bool sawPlaying = false, senderDone = false;
  auto says = [&](uint32_t size, const char* word) {
    return size == std::strlen(word) && std::memcmp(buffer.data(), word, size) == 0;
  };
  if (sending) {
    for (int i = 0; i < count; i++) {
      pattern(data, i);
      if (!SteamNetworking()->SendP2PPacket(peer, data.data(), kPacket, k_EP2PSendReliable, 0)) return 4;
    }
  }
  // Both wait for what they need to see, bounded only by a hung friend.
  for (int round = 0; round < kRounds && (done < count || !sawPlaying || (!sending && !senderDone)); round++) {
    SteamAPI_RunCallbacks();
    FriendGameInfo_t info;
    if (SteamFriends()->GetFriendGamePlayed(peer, &info) && info.m_gameID == k_lumaAppId) sawPlaying = true;
    uint32_t size = 0;
    CSteamID from;
    while (SteamNetworking()->ReadP2PPacket(buffer.data(), kPacket, &size, &from, 0)) {
      if (from != peer) return 5;
      if (sending) {
        if (says(size, "ack")) done++;
      } else if (says(size, "done")) {
        senderDone = true;
      } else {
        pattern(data, done);
        if (size != kPacket || std::memcmp(buffer.data(), data.data(), kPacket) != 0) return 6;
        done++;
        SteamNetworking()->SendP2PPacket(peer, "ack", 3, k_EP2PSendReliable, 0);
      }
    }
    usleep(1000);
  }
  const bool ok = done == count && sawPlaying;
  const char* end = "";
  if (ok && sending) {
    // Till the receiver has heard it: his "bye", or his end closing (told as a failure).
    SteamNetworking()->SendP2PPacket(peer, "done", 4, k_EP2PSendReliable, 0);
    const int failures = acceptor.failures;
    bool bye = false;
    for (const auto start = Clock::now(); !bye && acceptor.failures == failures && Clock::now() - start < deadTime();) {
      SteamAPI_RunCallbacks();
      uint32_t size = 0;
      CSteamID from;
      while (SteamNetworking()->ReadP2PPacket(buffer.data(), kPacket, &size, &from, 0)) bye = bye || says(size, "bye");
      usleep(1000);
    }
    end = bye ? ", receiver said bye" : acceptor.failures != failures ? ", receiver closed" : ", receiver not heard";
  }
  if (ok && !sending) {
    SteamNetworking()->SendP2PPacket(peer, "bye", 3, k_EP2PSendReliable, 0);
    // Let the answer leave before the connection closes.
    for (int round = 0; round < 300; round++) {
      SteamAPI_RunCallbacks();
      usleep(1000);
    }
  }
  std::printf("%s: %d of %d, friend seen playing: %s%s (%.2f s)\n", mode.c_str(), done, count, sawPlaying ? "yes" : "no",
              end, since(begun));
  return ok ? 0 : 7;
}

// Both friends run this at once: their first packets cross, so each side opens a connection.
int stream(CSteamID peer, double seconds, int frameMs, long long startMs, long quietMs, const Acceptor& acceptor) {
  const auto spell = std::chrono::milliseconds(1500);
  // Quiet for three times the time that finds a dead connection: keep-alives alone must hold it.
  const auto quiet = quietMs >= 0 ? std::chrono::milliseconds(quietMs) : 3 * deadTime();
  FriendGameInfo_t info;
  for (int i = 0; i < 20000 && !SteamFriends()->GetFriendGamePlayed(peer, &info); i++) {
    SteamAPI_RunCallbacks();
    usleep(1000);
  }
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const long long nowMs = (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
  if (startMs > nowMs) usleep(useconds_t((startMs - nowMs) * 1000));
  std::vector<unsigned char> packet(kStreamPacket), buffer(kPacket);
  int sent = 0, expected = 0, received = 0, lost = 0, reordered = 0, refused = 0;
  bool theirLast = false;
  size_t most = 0, afterQuiet = 0;
  const auto start = Clock::now();
  Pacer pacer{std::chrono::milliseconds(frameMs)};
  auto readAll = [&] {
    uint32_t size = 0;
    CSteamID from;
    while (SteamNetworking()->ReadP2PPacket(buffer.data(), uint32_t(buffer.size()), &size, &from, 0)) {
      if (from != peer || size != kStreamPacket) continue;
      int index;
      std::memcpy(&index, buffer.data(), sizeof index);
      if (index > expected) lost += index - expected;
      if (index < expected) reordered++;
      expected = std::max(expected, index + 1);
      received++;
      theirLast = theirLast || buffer[4] == 1;
    }
  };
  bool wasQuiet = false;
  while (since(start) < seconds) {
    const auto t = Clock::now() - start;
    const bool sending = t % (spell + quiet) < spell;
    if (sending && wasQuiet) afterQuiet = std::max(afterQuiet, connections());
    wasQuiet = !sending;
    if (sending) {
      std::memcpy(packet.data(), &sent, sizeof sent);
      packet[4] = 0;
      if (SteamNetworking()->SendP2PPacket(peer, packet.data(), uint32_t(packet.size()), k_EP2PSendReliable, 0))
        sent++;
      else
        refused++;
    }
    SteamAPI_RunCallbacks();
    most = std::max(most, connections());
    readAll();
    pacer.wait();
  }
  std::memcpy(packet.data(), &sent, sizeof sent);
  packet[4] = 1;
  if (SteamNetworking()->SendP2PPacket(peer, packet.data(), uint32_t(packet.size()), k_EP2PSendReliable, 0)) sent++;
  for (int round = 0; round < 20000 && !theirLast; round++) {
    SteamAPI_RunCallbacks();
    readAll();
    usleep(1000);
  }
  // The friend leaves once he has this side's last packet: a session ending after that is his going.
  const int failures = acceptor.failures;
  for (int round = 0; round < 1000; round++) {
    SteamAPI_RunCallbacks();
    readAll();
    usleep(1000);
  }
  std::printf("stream: sent %d, received %d, lost %d, reordered %d, refused %d, failures %d, "
              "most connections %zu, connections after quiet spells %zu, friend's last packet %s\n",
              sent, received, lost, reordered, refused, failures, most, afterQuiet, theirLast ? "seen" : "missing");
  return lost == 0 && reordered == 0 && refused == 0 && failures == 0 && theirLast && afterQuiet <= 1 ? 0 : 8;
}

int burst(CSteamID peer, int count, size_t size, bool await, const Acceptor& acceptor) {
  FriendGameInfo_t info;
  for (int i = 0; i < 20000 && await && !SteamFriends()->GetFriendGamePlayed(peer, &info); i++) {
    SteamAPI_RunCallbacks();
    usleep(1000);
  }
  std::vector<unsigned char> packet(size);
  int accepted = 0;
  for (int i = 0; i < count; i++) {
    std::memcpy(packet.data(), &i, sizeof i);
    accepted += SteamNetworking()->SendP2PPacket(peer, packet.data(), uint32_t(size), k_EP2PSendReliable, 0);
  }
  std::vector<unsigned char> buffer(kPacket);
  bool done = false;
  for (int round = 0; round < 120000 && !done; round++) {
    SteamAPI_RunCallbacks();
    uint32_t got = 0;
    CSteamID from;
    while (SteamNetworking()->ReadP2PPacket(buffer.data(), kPacket, &got, &from, 0)) done = done || (got == 4 && !std::memcmp(buffer.data(), "done", 4));
    usleep(1000);
  }
  std::printf("burst: %d of %d accepted, failures reported %d, friend done: %s\n", accepted, count, acceptor.failures,
              done ? "yes" : "no");
  return accepted == count && done ? 0 : 13;
}

int late(CSteamID peer, int count, double seconds, const std::string& stopFile) {
  const auto start = Clock::now();
  bool waiting = false;
  while (goesOn(start, seconds, stopFile)) {
    SteamAPI_RunCallbacks();
    uint32_t size = 0;
    if (!waiting && SteamNetworking()->IsP2PPacketAvailable(&size, 0)) {
      waiting = true;
      std::printf("late: packets waiting\n");
      std::fflush(stdout);
    }
    usleep(16000);
  }
  std::vector<unsigned char> buffer(kPacket);
  int got = 0, inOrder = 0;
  auto quiet = Clock::now();
  while (got < count && since(quiet) < 10) {
    SteamAPI_RunCallbacks();
    uint32_t size = 0;
    CSteamID from;
    while (SteamNetworking()->ReadP2PPacket(buffer.data(), kPacket, &size, &from, 0)) {
      int index;
      std::memcpy(&index, buffer.data(), sizeof index);
      inOrder += index == got;
      got++;
      quiet = Clock::now();
    }
    usleep(1000);
  }
  for (int i = 0; i < 50; i++) SteamNetworking()->SendP2PPacket(peer, "done", 4, k_EP2PSendReliable, 0);
  for (int round = 0; round < 500; round++) {
    SteamAPI_RunCallbacks();
    usleep(1000);
  }
  std::printf("late: %d of %d received, %d in order\n", got, count, inOrder);
  return got == count && inOrder == count ? 0 : 14;
}

double residentMiB() {
  long pages = 0, resident = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

int fill(CSteamID peer, size_t size) {
  std::vector<unsigned char> packet(size, 7);
  const double before = residentMiB();
  int accepted = 0, refusedRounds = 0;
  for (int round = 0; round < 60000 && refusedRounds < 500; round++) {
    bool refused = false;
    for (int i = 0; i < 64 && !refused; i++) {
      refused = !SteamNetworking()->SendP2PPacket(peer, packet.data(), uint32_t(size), k_EP2PSendReliable, 0);
      accepted += !refused;
    }
    refusedRounds = refused ? refusedRounds + 1 : 0;
    SteamAPI_RunCallbacks();
    usleep(1000);
  }
  const double held = residentMiB();
  std::printf("fill: %d packets accepted; resident %.1f MiB before, %.1f MiB while held back\n", accepted, before, held);
  std::fflush(stdout);
  for (int round = 0; round < 120000 && connections() > 0; round++) {
    SteamAPI_RunCallbacks();
    usleep(1000);
  }
  for (int round = 0; round < 500; round++) {
    SteamAPI_RunCallbacks();
    usleep(1000);
  }
  std::printf("fill: resident %.1f MiB after the friend left\n", residentMiB());
  return 0;
}

int watch(CSteamID peer, double seconds, int frameMs, const std::string& stopFile, const Acceptor& acceptor) {
  Pacer pacer{std::chrono::milliseconds(frameMs)};
  const auto start = Clock::now();
  long frames = 0, notPlaying = 0;
  double firstSeen = -1, gapStart = -1, longest = 0;
  while (goesOn(start, seconds, stopFile)) {
    SteamAPI_RunCallbacks();
    FriendGameInfo_t info;
    const bool playing = SteamFriends()->GetFriendGamePlayed(peer, &info) && info.m_gameID == k_lumaAppId;
    const double t = since(start);
    if (playing && firstSeen < 0) firstSeen = t;
    if (firstSeen >= 0) {
      frames++;
      if (!playing) {
        notPlaying++;
        if (gapStart < 0) gapStart = t;
      } else if (gapStart >= 0) {
        longest = std::max(longest, t - gapStart);
        gapStart = -1;
      }
    }
    pacer.wait();
  }
  if (gapStart >= 0) longest = std::max(longest, since(start) - gapStart);
  std::printf("watch: seen playing after %.3f s, then %ld frames, %ld not playing (longest %.0f ms), %d failures told\n",
              firstSeen, frames, notPlaying, longest * 1000, acceptor.failures);
  return firstSeen >= 0 && notPlaying == 0 && acceptor.failures == 0 ? 0 : 9;
}

int quiet(double seconds, const std::string& stopFile) {
  Pacer pacer{std::chrono::milliseconds(16)};
  const auto start = Clock::now();
  while (goesOn(start, seconds, stopFile)) {
    SteamAPI_RunCallbacks();
    pacer.wait();
  }
  return 0;
}

size_t openDescriptors() {
  size_t n = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir)) n++;
    closedir(dir);
  }
  return n > 3 ? n - 3 : 0;  // less ".", ".." and the folder's own
}

// A save as the game makes one: a temporary file beside the target, written, synced and renamed.
bool save(const std::string& target, int index) {
  std::string temp;
  const int fd = tempfiles::createLocked(target, 0600, temp);
  if (fd < 0) return false;
  const std::string text = "save " + std::to_string(index) + "\n";
  const bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size()) && fsync(fd) == 0 &&
                  std::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  close(fd);
  return ok;
}

// The CPU time callbacks take a frame: on average, at most, and on average in the costliest
// whole second (seconds counted from the first frame).
struct CallbackCpu {
  double sum = 0, most = 0, worstSecond = 0;
  long frames = 0;
  double second = 0;
  long secondFrames = 0, secondIndex = 0;
  void add(double ms, double at) {
    if (long(at) != secondIndex) {
      if (secondFrames > 0) worstSecond = std::max(worstSecond, second / double(secondFrames));
      secondIndex = long(at);
      second = 0;
      secondFrames = 0;
    }
    sum += ms;
    most = std::max(most, ms);
    frames++;
    second += ms;
    secondFrames++;
  }
};

int listen(double seconds, const std::string& stopFile, const Acceptor& acceptor) {
  Pacer pacer{std::chrono::milliseconds(16)};
  std::vector<unsigned char> buffer(kPacket);
  std::vector<double> times;
  times.reserve(size_t(seconds * 70) + 16);
  CallbackCpu cpu;
  const std::string saveFile = steamlocal::client()->profile.folder + "/driver_save.dat";
  const auto start = Clock::now();
  auto lastSave = start;
  long answered = 0;
  int saves = 0, savesFailed = 0;
  size_t descriptors = 0;
  while (goesOn(start, seconds, stopFile)) {
    const auto t0 = Clock::now();
    const double cpu0 = benchclock::threadCpuSeconds() * 1e3;
    SteamAPI_RunCallbacks();
    cpu.add(benchclock::threadCpuSeconds() * 1e3 - cpu0, since(start));
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    uint32_t size = 0;
    CSteamID from;
    while (SteamNetworking()->ReadP2PPacket(buffer.data(), kPacket, &size, &from, 0))
      answered += SteamNetworking()->SendP2PPacket(from, "ack", 3, k_EP2PSendReliable, 0);
    descriptors = std::max(descriptors, openDescriptors());
    if (Clock::now() - lastSave >= std::chrono::milliseconds(250)) {
      lastSave = Clock::now();
      savesFailed += !save(saveFile, saves++);
    }
    pacer.wait();
  }
  const double total = since(start);
  double sum = 0, most = 0;
  for (double t : times) {
    sum += t;
    most = std::max(most, t);
  }
  std::printf("listen: %zu frames in %.1f s (%.1f a second), callbacks %.3f ms a frame on average, %.3f ms at most, "
              "CPU %.3f ms a frame on average, %.3f ms at most, %.3f ms a frame in the costliest second, "
              "%ld packets answered, at most %zu descriptors open, %d of %d saves failed, %d failures told\n",
              times.size(), total, double(times.size()) / total, times.empty() ? 0 : sum / double(times.size()), most,
              cpu.frames ? cpu.sum / double(cpu.frames) : 0, cpu.most, cpu.worstSecond, answered, descriptors, savesFailed,
              saves, acceptor.failures);
  return savesFailed == 0 ? 0 : 15;
}

int pings(CSteamID peer, double seconds, int frameMs, const Acceptor& acceptor) {
  // The friend list is read once the client is up: a slow start (the sanitizers) must not refuse
  // the first packets.
  for (int i = 0; i < 10000 && !SteamFriends()->HasFriend(peer, k_EFriendFlagImmediate); i++) {
    SteamAPI_RunCallbacks();
    usleep(1000);
  }
  Pacer pacer{std::chrono::milliseconds(frameMs)};
  const auto start = Clock::now();
  long accepted = 0, answered = 0;
  double first = -1;
  auto readAnswers = [&] {
    unsigned char buffer[64];
    uint32_t size = 0;
    CSteamID from;
    while (SteamNetworking()->ReadP2PPacket(buffer, sizeof buffer, &size, &from, 0))
      if (from == peer && size == 3 && std::memcmp(buffer, "ack", 3) == 0) {
        if (first < 0) first = since(start);
        answered++;
      }
  };
  for (long index = 0; since(start) < seconds; index++) {
    unsigned char packet[32] = {};
    std::memcpy(packet, &index, sizeof index);
    accepted += SteamNetworking()->SendP2PPacket(peer, packet, sizeof packet, k_EP2PSendReliable, 0);
    SteamAPI_RunCallbacks();
    readAnswers();
    pacer.wait();
  }
  // Within the dead time the client keeps packets for a friend it cannot reach: past it, they fail.
  for (const auto end = Clock::now() + deadTime(); answered < accepted && acceptor.failures == 0 && Clock::now() < end;) {
    SteamAPI_RunCallbacks();
    readAnswers();
    usleep(2000);
  }
  std::printf("pings: first answer after %.3f s, %ld accepted, %ld answered, %d failures told, %zu connections at the end\n",
              first, accepted, answered, acceptor.failures, connections());
  return accepted > 0 && answered == accepted && acceptor.failures == 0 ? 0 : 16;
}

bool loadUser(const std::string& name, steamlocal::Profile& profile, steamlocal::KeyPair* keys) {
  std::string error;
  return steamlocal::loadProfile(steamlocal::steamRoot(), name, profile, error) &&
         (!keys || steamlocal::loadKeys(profile, *keys, error));
}

int hellos(uint16_t port, const std::string& target, const std::string& named, int connections, int hosts, double seconds) {
  steamlocal::Profile me, victim, name;
  steamlocal::KeyPair keys, victimKeys;
  if (!loadUser(steamlocal::steamUserName(), me, &keys) || !loadUser(target, victim, &victimKeys) || !loadUser(named, name, nullptr))
    return 10;
  steamtest::StrangerFlood flood(port, name.steamId(), keys, victim.steamId(), victimKeys.publicKey, size_t(connections), hosts);
  flood.start();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  flood.stop();
  std::printf("hellos: %ld connections opened, %ld hellos, %ld answered\n", flood.opened.load(), flood.hellos.load(),
              flood.answered.load());
  return 0;
}

int flood(uint16_t port, const std::string& target, int channel, double seconds) {
  steamlocal::Profile me, victim;
  steamlocal::KeyPair keys, victimKeys;
  if (!loadUser(steamlocal::steamUserName(), me, &keys) || !loadUser(target, victim, &victimKeys)) return 10;
  steamtest::FriendFlood flood(port, me.steamId(), keys, victim.steamId(), victimKeys.publicKey, uint8_t(channel));
  if (!flood.start()) return 12;
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  flood.stop();
  std::printf("flood: %ld packets on channel %d\n", flood.sent.load(), channel);
  return 0;
}

int logins(uint16_t port, const std::string& target, int count) {
  steamlocal::Profile me, victim;
  steamlocal::KeyPair keys, victimKeys;
  if (!loadUser(steamlocal::steamUserName(), me, &keys) || !loadUser(target, victim, &victimKeys)) return 10;
  int ok = 0;
  std::vector<double> times;
  for (int i = 0; i < count; i++) {
    const auto start = Clock::now();
    if (steamtest::friendRoundTrip(port, me.steamId(), keys, victim.steamId(), victimKeys.publicKey, std::chrono::seconds(10))) {
      ok++;
      times.push_back(since(start));
    }
  }
  std::sort(times.begin(), times.end());
  std::printf("logins: %d of %d, median %.3f s, longest %.3f s\n", ok, count, times.empty() ? 0 : times[times.size() / 2],
              times.empty() ? 0 : times.back());
  return ok == count ? 0 : 11;
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto usage = [] {
    std::fprintf(stderr, "usage: steam_peer_driver send|receive FRIEND COUNT | stream FRIEND SECONDS FRAME_MS START_MS [QUIET_MS] | "
                         "burst FRIEND COUNT SIZE [await] | late FRIEND COUNT SECONDS [STOP_FILE] | fill FRIEND SIZE | watch FRIEND SECONDS [FRAME_MS [STOP_FILE]] | quiet SECONDS [STOP_FILE] | listen SECONDS [STOP_FILE] | "
                         "pings FRIEND SECONDS FRAME_MS | "
                         "hellos PORT TARGET NAMED CONNECTIONS HOSTS SECONDS | logins PORT TARGET COUNT | "
                         "flood PORT TARGET CHANNEL SECONDS\n");
    return 2;
  };
  if (args.empty()) return usage();
  const std::string mode = args[0];
  auto number = [&](size_t i) { return i < args.size() ? std::strtoll(args[i].c_str(), nullptr, 10) : -1; };
  if (mode == "hellos" && args.size() == 7)
    return hellos(uint16_t(number(1)), args[2], args[3], int(number(4)), int(number(5)), double(number(6)));
  if (mode == "logins" && args.size() == 4) return logins(uint16_t(number(1)), args[2], int(number(3)));
  if (mode == "flood" && args.size() == 5) return flood(uint16_t(number(1)), args[2], int(number(3)), double(number(4)));
  Acceptor acceptor;
  if (!SteamAPI_Init()) {
    std::fprintf(stderr, "init failed: %s\n", SteamAPI_LastInitError());
    return 3;
  }
  int result = 0;
  const CSteamID peer(args.size() > 1 ? std::strtoull(args[1].c_str(), nullptr, 10) : 0);
  if ((mode == "send" || mode == "receive") && args.size() == 3)
    result = sendOrReceive(mode, peer, int(number(2)), acceptor);
  else if (mode == "stream" && (args.size() == 5 || args.size() == 6))
    result = stream(peer, double(number(2)), int(number(3)), number(4), long(number(5)), acceptor);
  else if (mode == "burst" && (args.size() == 4 || (args.size() == 5 && args[4] == "await")))
    result = burst(peer, int(number(2)), size_t(number(3)), args.size() == 5, acceptor);
  else if (mode == "fill" && args.size() == 3)
    result = fill(peer, size_t(number(2)));
  else if (mode == "late" && (args.size() == 4 || args.size() == 5))
    result = late(peer, int(number(2)), double(number(3)), args.size() == 5 ? args[4] : "");
  else if (mode == "watch" && args.size() >= 3 && args.size() <= 5)
    result = watch(peer, double(number(2)), args.size() >= 4 ? int(number(3)) : 16, args.size() == 5 ? args[4] : "", acceptor);
  else if (mode == "quiet" && (args.size() == 2 || args.size() == 3))
    result = quiet(double(number(1)), args.size() == 3 ? args[2] : "");
  else if (mode == "listen" && (args.size() == 2 || args.size() == 3))
    result = listen(double(number(1)), args.size() == 3 ? args[2] : "", acceptor);
  else if (mode == "pings" && args.size() == 4)
    result = pings(peer, double(number(2)), int(number(3)), acceptor);
  else
    result = usage();
  std::fflush(stdout);
  SteamAPI_Shutdown();
  return result;
}
