/*
 * Reads and writes the found-friends flags in a tagged layout, over an open file, a memory block
 * or the Steam Cloud. readTwitchFile is the one reader: readTwitchBlock opens a memory block for
 * it, and loadTwitchFile a cloud read. saveTwitchFile builds the file in scratch memory with
 * writeTwitchFile and sends only the bytes written.
 */
#include "game/persist/twitch_file.h"

#include "engine/files/file.h"
#include "engine/memory/memory.h"
#include "engine/steam/gaming.h"

#include <cstring>

const char* const twitchFileName = "twitch.dat";

int readTwitchFile(tv_file& file, uint8_t found[TWITCH_FOUND_SLOTS])
{
    // Cleared first, so every failure leaves found all zero.
    std::memset(found, 0, TWITCH_FOUND_SLOTS);
    if (!file.checkTag("TWCH"))
        return 0;
    file.readInt();  // every version has the same layout
    const int got = file.read(found, TWITCH_FOUND_SLOTS);
    // A file cut inside the flags or without its closing tag counts as damaged as a whole.
    if (got != TWITCH_FOUND_SLOTS || !file.checkTag("twch")) {
        std::memset(found, 0, TWITCH_FOUND_SLOTS);
        return 0;
    }
    return 1;
}

int readTwitchBlock(const void* block, int size, uint8_t found[TWITCH_FOUND_SLOTS])
{
    std::memset(found, 0, TWITCH_FOUND_SLOTS);
    if (!block || size <= 0)
        return 0;
    tv_file file;
    if (!file.openForRead(const_cast<void*>(block), size))
        return 0;
    const int result = readTwitchFile(file, found);
    file.close();
    return result;
}

void writeTwitchFile(tv_file& file, const uint8_t found[TWITCH_FOUND_SLOTS])
{
    file.writeTag("TWCH");
    file.writeInt(TWITCH_FILE_VERSION);
    file.write(found, TWITCH_FOUND_SLOTS);
    file.writeTag("twch");
}

int loadTwitchFile(uint8_t found[TWITCH_FOUND_SLOTS], int* damaged)
{
    std::memset(found, 0, TWITCH_FOUND_SLOTS);
    if (damaged)
        *damaged = 0;
    tv_file file;
    if (!gaming.cloudRead(twitchFileName, &file)) {
        if (damaged)
            *damaged = gaming.cloudExists(twitchFileName) ? 1 : 0;  // there, but empty
        return 0;
    }
    const int result = readTwitchFile(file, found);
    file.close();
    // After a cloud read succeeds, damaged is set exactly when the parse fails.
    if (damaged)
        *damaged = !result;
    return result;
}

int saveTwitchFile(const uint8_t found[TWITCH_FOUND_SLOTS])
{
    // The file takes TWITCH_FILE_SIZE, 4 + 4 + 32 + 4 = 44 bytes, well inside the 128-byte scratch
    // block.
    void* block = memAlloc(TWITCH_SCRATCH_SIZE, "buffer para twitch", 1);
    tv_file file;
    file.openForWrite(block, TWITCH_SCRATCH_SIZE);
    writeTwitchFile(file, found);
    // Sends file.size() bytes from the block's start, so the unused part of the scratch block is
    // not written.
    const int result = gaming.cloudWrite(twitchFileName, file.start, file.size(), 0) ? 1 : 0;
    file.close();
    memFree(block);
    return result;
}
