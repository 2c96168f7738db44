#pragma once
// The temporary files our writers make beside a target before renaming them over it:
// "<target>.luma-tmp-<writer pid>-<six random characters>", so that one left by a writer that
// was killed can be told apart from anything else in the folder. Shared by the engine's file
// writer and by cdxhost, which does not link the engine.
#include <string>

namespace tempfiles {

// The folder that holds path ("." for a bare name).
std::string folderOf(const std::string& path);

// A mkstemp pattern for a temporary file beside target, named for this process.
std::string patternFor(const std::string& target);

// Removes the temporary files of ours in folder whose writer no longer runs: what a writer
// killed mid-write left behind. Anything else, and a running writer's file, stays.
void removeStale(const std::string& folder);

}  // namespace tempfiles
