#pragma once
// Shared by the world tests: the game's real image banks (built into the game folder) loaded once
// over the recording GL backend, an in-memory Steam Cloud and Workshop behind the content storage
// table, and a little-endian byte writer for hand-made files.

#include "engine/files/file.h"
#include "engine/files/pack.h"
#include "engine/memory/fatal_test_hook.h"
#include "engine/memory/memory.h"
#include "engine/render/gl_backend.h"
#include "engine/render/viewport.h"
#include "engine/steam/workshop.h"
#include "game/core/bank_pictures.h"
#include "game/core/image_banks.h"
#include "game/world/content_storage.h"
#include "tests/support/bytes.h"
#include "tests/support/recording_window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// The Steam Cloud and the downloaded Workshop items, in memory. Writes with pack store the packed
// form, as the real Cloud does, so reads go through the engine's unpacking.
struct FakeCloud {
    std::map<std::string, std::vector<uint8_t>> files;
    std::vector<std::string> workshopItems;
    std::vector<std::string> listed;
    int writes = 0;

    static FakeCloud& get()
    {
        static FakeCloud cloud;
        return cloud;
    }

    static bool read(const char* name, tv_file& file)
    {
        auto it = get().files.find(name);
        if (it == get().files.end() || it->second.empty())
            return false;
        int size = int(it->second.size());
        void* block = memAlloc(size, "fake cloud read", 0);
        std::memcpy(block, it->second.data(), size);
        block = tv_file::unencrypt(block, &size);
        if (!block)
            return false;
        file.openForRead(block, size);
        file.owns = 1;
        return true;
    }
    static bool write(const char* name, void* data, int size, int pack)
    {
        get().writes++;
        if (!pack) {
            get().files[name].assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
            return true;
        }
        int packedSize = 0;
        void* packed = packBuffer(data, size, &packedSize);
        memFree(data);
        get().files[name].assign(static_cast<uint8_t*>(packed), static_cast<uint8_t*>(packed) + packedSize);
        memFree(packed);
        return true;
    }
    static int list(const char* prefix)
    {
        auto& c = get();
        c.listed.clear();
        const size_t n = std::strlen(prefix);
        for (auto& [name, data] : c.files)
            if (name.size() > n && strncasecmp(name.c_str(), prefix, n) == 0 && c.listed.size() < 256)
                c.listed.push_back(name);
        return int(c.listed.size());
    }
    static const char* listedFile(int n, const char* suffix)
    {
        for (auto& name : get().listed)
            if (nameEndsWith(name.c_str(), suffix) && n-- == 0)
                return name.c_str();
        return nullptr;
    }
    static int countItems(const char* suffix)
    {
        int n = 0;
        for (auto& item : get().workshopItems)
            n += nameEndsWith(item.c_str(), suffix);
        return n;
    }
    static const char* item(int n, const char* suffix)
    {
        for (auto& item : get().workshopItems)
            if (nameEndsWith(item.c_str(), suffix) && n-- == 0)
                return item.c_str();
        return nullptr;
    }

    static void install()
    {
        get().files.clear();
        get().workshopItems.clear();
        get().writes = 0;
        contentStorage = offlineContentStorage();
        contentStorage.cloudRead = read;
        contentStorage.cloudWrite = write;
        contentStorage.listCloudFiles = list;
        contentStorage.getListedFile = [](int n, const char* suffix) -> const char* {
            // The Cloud and the disk lists share one list in the engine; so do they here.
            const char* fromCloud = listedFile(n, suffix);
            return fromCloud ? fromCloud : offlineGetListedFile(n, suffix);
        };
        contentStorage.listFolder = [](const char* folder) {
            get().listed.clear();
            return offlineListFolder(folder);
        };
        contentStorage.countWorkshopItems = countItems;
        contentStorage.getWorkshopItem = item;
    }
    void put(const std::string& name, const std::vector<uint8_t>& data) { files[name] = data; }
};

// Loads the game's banks once per test program, from the game folder built by content/; the
// scratch folder gets an "image" link to it so that banks reload by their usual names.
inline void loadWorldBanksOnce()
{
    static bool loaded = false;
    if (loaded)
        return;
    recordOnPlainWindow();
    const char* dir = std::getenv("LUMA_GAME_DIR");
    ASSERT_NE(dir, nullptr);
    unlink("image");
    ASSERT_EQ(symlink((std::string(dir) + "/image").c_str(), "image"), 0);
    loadImageBanks();
    loaded = true;
}

inline uint32_t* heroPixels() { return bankPicture(bankCharacters, 4); }
inline uint32_t* selectionPixels() { return bankPicture(bankCharSelection, 0); }
inline uint32_t* customPixels() { return bankPicture(bankCustomBackground, 0); }
