#pragma once
// Shared by the game tests: banks built in memory with the bank builder, and little-endian byte
// writers for hand-made files.

#include "engine/files/file.h"
#include "engine/memory/memory.h"
#include "engine/render/image_bank.h"
#include "tools/bankbuild/bank_layout.h"
#include "tools/bankbuild/manifest.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct Bytes {
    std::vector<uint8_t> b;
    Bytes& tag(const char* t)
    {
        raw(t, 4);
        return *this;
    }
    Bytes& i32(int v)
    {
        for (int k = 0; k < 4; k++)
            b.push_back(uint8_t(uint32_t(v) >> (8 * k)));
        return *this;
    }
    Bytes& u8(int v)
    {
        b.push_back(uint8_t(v));
        return *this;
    }
    Bytes& raw(const void* p, size_t n)
    {
        const size_t at = b.size();
        b.resize(at + n);
        if (n)
            std::memcpy(b.data() + at, p, n);
        return *this;
    }
};

// A bank of `count` small images, read through the engine reader without GL upload or registry.
inline void makeTestBank(t_idb& bank, int count, int w = 8, int h = 8)
{
    std::string manifest = "compression raw\n";
    for (int i = 0; i < count; i++)
        manifest += "fill " + std::to_string(w) + " " + std::to_string(h) + " FFFFFF\n";
    std::vector<uint8_t> bytes = writeIdb(layOutBank(parseManifest(manifest, "test.bank", "")));
    tv_file file;
    file.openForRead(bytes.data(), int(bytes.size()));
    bank.read(file, "test.idb", 0);
    file.close();
}

inline void releaseTestBank(t_idb& bank)
{
    bank.animations.free();
    bank.images.free();
    bank.textures.free();
    memFree(bank.guard, 0);
    bank.guard = nullptr;
}
