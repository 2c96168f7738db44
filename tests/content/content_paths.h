#pragma once
// Where the built game folder and the art generator's manifests are, from the test environment.
#include <cstdlib>
#include <string>

inline std::string envPath(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

inline std::string gameDir() { return envPath("LUMA_GAME_DIR"); }
inline std::string artDir() { return envPath("LUMA_BUILD_DIR") + "/content/art"; }
