// Temporary files that our writers make beside a target and rename over it once complete. The
// writer holds an flock on its temporary file from its creation until it is renamed or removed;
// a sweep removes only the files whose lock it can take. So a running writer's file is never
// swept and a dead one's always is, whatever its process id — even when the writer runs in
// another pid namespace (a sandboxed game sharing the folder with a tool on the host).
// Used by the Steam client, the engine's file writer and cdxhost.
#pragma once
#include <string>

namespace tempfiles {

// The folder that holds path ("." for a bare name).
std::string folderOf(const std::string& path);

// Sweeps the folder of target, then creates a temporary file beside target with exactly the
// given permissions, locked and open for writing. Returns its descriptor and fills tempPath; the
// lock lasts while the descriptor is open, so keep it open until the file is renamed over target
// or removed. -1 with errno set when the file cannot be made.
int createLocked(const std::string& target, unsigned mode, std::string& tempPath);

// True for the names createLocked gives, and for those of the pid-named forms used before.
bool isTemporaryName(const char* name);

// Removes the temporary files in folder that no writer holds: what writers that died left.
void removeStale(const std::string& folder);

// Makes a rename over path last: syncs the folder that holds it.
void syncFolderOf(const std::string& path);

}  // namespace tempfiles
