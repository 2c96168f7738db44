// A run stopped from the terminal or told to end (SIGINT, SIGTERM, SIGHUP) leaves only what was
// there before: the temporary file it is writing is removed, then it ends as the signal ends it.
#pragma once

#include <string>

namespace stopsignals {

// From now on until keepOnStop, a stop removes the file at path.
void removeOnStop(const std::string& path);
void keepOnStop();

}  // namespace stopsignals
