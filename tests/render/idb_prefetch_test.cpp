// Banks read and inflated on worker threads ahead of their load: each loads exactly as it does
// when the main thread reads it, a damaged or missing file fails the same way at the same point,
// and nothing prefetched outlives the prefetch.
#include "engine/render/idb_prefetch.h"
#include "tests/render/render_test_support.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

struct BankFile {
    std::string name;
    std::string manifest; // empty: written damaged or not at all
};

const char* const art = "palette . 00000000\npalette # 10203040\npalette o C0B0A0FF\n"
                        "checker 13 7 2 FF000080 00FF00FF\ngradient 50 40 000000FF FFFFFF00\nart 3 2\n.#o\no#.\n";

std::vector<BankFile> writeBanks()
{
    std::vector<BankFile> banks = {
        {"packed.idb", std::string("max-texture 64\n") + art},
        {"bgr.idb", std::string("pixels bgr\n") + art},
        {"raw.idb", std::string("compression raw\n") + art},
        {"missing.idb", ""},
        {"cut.idb", ""},
        {"big.idb", std::string("max-texture 256\nfill 200 200 336699\n") + art},
    };
    for (const BankFile& b : banks)
        if (!b.manifest.empty())
            writeBytes(b.name, buildBank(b.manifest));
    // A corrupt compressed stream (the third byte of the first texture's data): refused by the
    // check, after its file was read.
    std::vector<uint8_t> cut = buildBank(std::string("fill 64 64 FF0000\n"));
    cut.at(12 + 32 + 2) ^= 0xFF;
    writeBytes("cut.idb", cut);
    return banks;
}

class IdbPrefetch : public RecordingTest {
protected:
    void TearDown() override
    {
        endIdbPrefetch();
        EXPECT_EQ(idbRegistry.count, 0) << "a test left a bank registered";
        RecordingTest::TearDown();
    }
};

// What the main thread makes of each file by itself: "0" when it cannot be opened, "1" when the
// bank reads, else the fatal text; the pixels of every texture read, in order.
std::vector<std::string> readAlone(const std::vector<BankFile>& files, std::vector<std::vector<uint8_t>>& pixels)
{
    std::vector<std::string> outcomes;
    for (const BankFile& b : files) {
        tv_file file;
        if (!file.openForRead(b.name.c_str())) {
            outcomes.push_back("0");
            continue;
        }
        t_idb bank{};
        std::string text = fatalTextOf([&] { bank.read(file, b.name.c_str(), 1); });
        file.close();
        if (text != "<no fatal error>") {
            outcomes.push_back(text);
            continue;
        }
        outcomes.push_back("1");
        for (int t = 0; t < bank.textures.count; t++) {
            const t_texture& tex = bank.textures.list[t];
            pixels.emplace_back(tex.pixels, tex.pixels + size_t(tex.width) * size_t(tex.height) * size_t(tex.bytesPerPixel));
        }
        releaseBank(bank);
    }
    return outcomes;
}

// Loads every bank in order into `banks` and returns, per bank, the load result or the fatal text.
std::vector<std::string> loadAll(const std::vector<BankFile>& files, std::vector<t_idb>& banks)
{
    std::vector<std::string> outcomes;
    for (size_t i = 0; i < files.size(); i++) {
        int loaded = -1;
        std::string text = fatalTextOf([&] { loaded = banks[i].loadFile(files[i].name.c_str(), 1, 0); });
        outcomes.push_back(loaded >= 0 ? std::to_string(loaded) : text);
    }
    return outcomes;
}

TEST_F(IdbPrefetch, PrefetchedBanksLoadAsBanksReadOnTheMainThread)
{
    const auto files = writeBanks();
    std::vector<const char*> names;
    for (const BankFile& b : files)
        names.push_back(b.name.c_str());
    const int liveBefore = memLiveCount();

    std::vector<std::vector<uint8_t>> plainPixels;
    const auto plainOutcomes = readAlone(files, plainPixels);
    std::vector<t_idb> prefetched(files.size());
    EXPECT_EQ(plainOutcomes[3], "0") << "a missing file is not loaded";
    EXPECT_NE(plainOutcomes[4].find("Decode error"), std::string::npos) << plainOutcomes[4];

    prefetchIdbFiles(names.data(), int(names.size()));
    const auto prefetchedOutcomes = loadAll(files, prefetched);
    EXPECT_EQ(prefetchedOutcomes, plainOutcomes);
    size_t k = 0;
    for (size_t i = 0; i < files.size(); i++) {
        if (prefetchedOutcomes[i] != "1")
            continue;
        EXPECT_EQ(std::string(findIdbName(&prefetched[i])), files[i].name);
        for (int t = 0; t < prefetched[i].textures.count; t++, k++) {
            const t_texture& tex = prefetched[i].textures.list[t];
            ASSERT_LT(k, plainPixels.size());
            ASSERT_EQ(plainPixels[k].size(), size_t(tex.width) * size_t(tex.height) * size_t(tex.bytesPerPixel));
            EXPECT_EQ(std::memcmp(plainPixels[k].data(), tex.pixels, plainPixels[k].size()), 0) << files[i].name;
        }
        prefetched[i].free(1);
    }
    EXPECT_EQ(k, plainPixels.size());
    endIdbPrefetch();
    EXPECT_EQ(memLiveCount(), liveBefore);
}

// Files prefetched for banks whose pixels are wanted later are only checked on the workers: loaded
// packed they fail where the others fail and unpack to the same pixels; loaded plainly (the switch
// off) they are inflated by the load itself.
TEST_F(IdbPrefetch, BanksCheckedForLaterLoadPackedOrPlainWithTheSamePixels)
{
    const auto files = writeBanks();
    std::vector<const char*> names;
    for (const BankFile& b : files)
        names.push_back(b.name.c_str());
    const std::vector<int> later(files.size(), 1);
    const int liveBefore = memLiveCount();
    std::vector<std::vector<uint8_t>> plainPixels;
    const auto plainOutcomes = readAlone(files, plainPixels);

    for (int packed : {1, 0}) {
        SCOPED_TRACE(packed ? "loaded packed" : "loaded plainly");
        prefetchIdbFiles(names.data(), int(names.size()), later.data());
        texturesPackedUntilDrawn = packed;
        std::vector<t_idb> banks(files.size());
        resetGlRecording();
        const auto outcomes = loadAll(files, banks);
        texturesPackedUntilDrawn = 0;
        EXPECT_EQ(outcomes, plainOutcomes);
        // loadAll keeps the pixels, which a packed bank cannot do without unpacking at once.
        size_t k = 0;
        int rawTextures = 0;
        for (size_t i = 0; i < files.size(); i++) {
            if (outcomes[i] != "1")
                continue;
            if (files[i].name == "raw.idb")
                rawTextures = banks[i].textures.count;
            for (int t = 0; t < banks[i].textures.count; t++, k++) {
                const t_texture& tex = banks[i].textures.list[t];
                EXPECT_EQ(tex.packedPixels, nullptr);
                ASSERT_NE(tex.pixels, nullptr);
                ASSERT_LT(k, plainPixels.size());
                EXPECT_EQ(std::memcmp(plainPixels[k].data(), tex.pixels, plainPixels[k].size()), 0) << files[i].name;
            }
            banks[i].free(1);
        }
        EXPECT_EQ(k, plainPixels.size());
        EXPECT_EQ(glRecording.uploads, int(k));

        // Without kept pixels, packed banks upload only their raw textures until drawn.
        ASSERT_GT(rawTextures, 0);
        prefetchIdbFiles(names.data(), int(names.size()), later.data());
        texturesPackedUntilDrawn = packed;
        resetGlRecording();
        for (size_t i = 0; i < files.size(); i++) {
            if (plainOutcomes[i] == "1") {
                ASSERT_EQ(banks[i].loadFile(names[i], 0, 0), 1);
            }
        }
        texturesPackedUntilDrawn = 0;
        EXPECT_EQ(glRecording.uploads, packed ? rawTextures : int(k));
        for (size_t i = 0; i < files.size(); i++) {
            if (plainOutcomes[i] == "1")
                banks[i].free(1);
        }
        endIdbPrefetch();
        EXPECT_EQ(memLiveCount(), liveBefore);
    }
}

TEST_F(IdbPrefetch, UntakenFilesAreGivenBackWhenThePrefetchEnds)
{
    const auto files = writeBanks();
    std::vector<const char*> names;
    for (const BankFile& b : files)
        names.push_back(b.name.c_str());
    const int liveBefore = memLiveCount();
    for (int taken : {0, 1, 3}) {
        SCOPED_TRACE(taken);
        prefetchIdbFiles(names.data(), int(names.size()));
        std::vector<t_idb> banks(static_cast<size_t>(taken));
        for (int i = 0; i < taken; i++) {
            ASSERT_EQ(banks[size_t(i)].loadFile(names[size_t(i)], 0, 0), 1);
            banks[size_t(i)].free(1);
        }
        // Starting again ends the first prefetch; the second is ended below.
        prefetchIdbFiles(names.data(), 2);
        endIdbPrefetch();
        EXPECT_EQ(memLiveCount(), liveBefore);
    }
}

} // namespace
