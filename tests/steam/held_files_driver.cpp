// A game stand-in on the real client library, for the held-files tests:
//   start [PATIENCE_MS]   starts the client as LUMA_STEAM_USER on LUMA_STEAM_ROOT, says "started" or
//                         "cannot start: WHY", then runs the callbacks until its input closes.
//                         PATIENCE_MS bounds the wait for the root's lock (a first start).
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "steamworks/steam_api.h"
#include "steamworks/user_lock.h"

int main(int argc, char** argv) {
  if (argc < 2 || std::string(argv[1]) != "start") {
    std::fprintf(stderr, "usage: held_files_driver start [PATIENCE_MS]\n");
    return 2;
  }
  if (argc > 2) {
    steamlocal::LockPatience patience;
    patience.waitMs = std::atoi(argv[2]);
    steamlocal::setLockPatience(patience);
  }
  if (!SteamAPI_Init()) {
    std::printf("cannot start: %s\n", SteamAPI_LastInitError());
    return 1;
  }
  std::printf("started\n");
  std::fflush(stdout);
  for (;;) {
    SteamAPI_RunCallbacks();
    pollfd input{0, POLLIN, 0};
    if (poll(&input, 1, 16) == 1) {
      char c;
      if (read(0, &c, 1) <= 0) break;
    }
  }
  SteamAPI_Shutdown();
  return 0;
}
