#pragma once
// Shared by the render tests: banks built in memory with the bank builder, read through the
// engine's reader, and a fixture with the recording GL backend and a throwing fatal hook.

#include "engine/files/file.h"
#include "engine/memory/fatal_test_hook.h"
#include "engine/memory/memory.h"
#include "engine/render/gl_recorder.h"
#include "engine/render/image_bank.h"
#include "engine/render/sprite_batch.h"
#include "engine/render/viewport.h"
#include "tools/bankbuild/bank_layout.h"
#include "tools/bankbuild/manifest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

inline std::vector<uint8_t> buildBank(const std::string& manifestText)
{
    return writeIdb(layOutBank(parseManifest(manifestText, "test.bank", "")));
}

// Reads a bank from memory without registering it (keeps its pixels for inspection).
inline void readBank(const std::vector<uint8_t>& bytes, t_idb& bank, const char* name = "test.idb")
{
    tv_file file;
    file.openForRead(const_cast<uint8_t*>(bytes.data()), int(bytes.size()));
    try {
        bank.read(file, name, 1);
    } catch (...) {
        file.close();
        throw;
    }
    file.close();
}

// Frees what an unregistered bank holds.
inline void releaseBank(t_idb& bank)
{
    bank.animations.free();
    bank.images.free();
    bank.textures.free();
    memFree(bank.guard, 0);
    bank.guard = nullptr;
}

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A 512 × 384 logical screen shown 1:1 in a 512 × 384 window, nothing queued, a clean record.
class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        installThrowingFatalHook();
        setGlBackend(&glBackendRecorder);
        drawSpriteBatch(SPRITE_NO_TEXTURE);
        viewport.windowWidth = 512;
        viewport.windowHeight = 384;
        viewport.apply(0, 0, 512, 384);
        viewport.set(0, 0, 512, 384);
        resetGlRecording();
    }

    void TearDown() override
    {
        drawSpriteBatch(SPRITE_NO_TEXTURE);
        setGlBackend(nullptr);
        setFatalErrorHook(nullptr);
    }
};
