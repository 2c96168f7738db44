#pragma once
// A cloud file's bytes as the game stored them; empty when there is no such file.

#include "engine/files/file.h"
#include "engine/steam/gaming.h"

#include <cstdint>
#include <vector>

inline std::vector<uint8_t> cloudBytes(const char* name)
{
    tv_file f;
    std::vector<uint8_t> out;
    if (!gaming.cloudRead(name, &f))
        return out;
    out.resize(size_t(f.size()));
    f.read(out.data(), int(out.size()));
    f.close();
    return out;
}
