/*
 * Defines the single tv_gaming instance. Its constructor sets the real sleep for waitMs, links the
 * Workshop back to it and registers both stats callbacks; the destructor unregisters them in
 * reverse. Each runCallbacks pumps Steam callbacks, then steps the Workshop.
 */
#include "engine/steam/gaming.h"

#include <unistd.h>

namespace {
void sleepMs(int ms) { usleep(useconds_t(ms) * 1000); }
}  // namespace

tv_gaming gaming;

tv_gaming::tv_gaming() {
  waitMs = sleepMs;
  workshop.owner = this;
  statsCallback.Bind(this, &tv_gaming::onUserStatsReceived);
  statsCallback.Register();
  storedCallback.Bind(this, &tv_gaming::onUserStatsStored);
  storedCallback.Register();
}

tv_gaming::~tv_gaming() {
  storedCallback.Unregister();
  statsCallback.Unregister();
}

void tv_gaming::runCallbacks() {
  SteamAPI_RunCallbacks();
  workshop.step();
}

void tv_gaming::shutdown() { SteamAPI_Shutdown(); }

bool tv_gaming::storing() { return SteamAPI_Storing(); }
