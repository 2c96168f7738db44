#pragma once
// The found-friends file "twitch.dat" in the Steam Cloud: a "TWCH" tag, a version, one byte per
// friend slot and a closing "twch" tag. The file comes back from the cloud, so every read is
// checked: a short or damaged file gives an empty collection.

#include <cstdint>

class tv_file;

constexpr int TWITCH_FOUND_SLOTS = 32;
constexpr int TWITCH_FILE_VERSION = 0;
constexpr int TWITCH_FILE_SIZE = 4 + 4 + TWITCH_FOUND_SLOTS + 4;
constexpr int TWITCH_SCRATCH_SIZE = 128;

extern const char* const twitchFileName;

// Reads the file from an open file: 1 with found filled; 0 with found all zero when a tag is
// wrong or the file ends early. Any version is accepted.
int readTwitchFile(tv_file& file, uint8_t found[TWITCH_FOUND_SLOTS]);
// The same over a block in memory; a null or empty block reads as a missing file.
int readTwitchBlock(const void* block, int size, uint8_t found[TWITCH_FOUND_SLOTS]);
void writeTwitchFile(tv_file& file, const uint8_t found[TWITCH_FOUND_SLOTS]);

// From and to the Steam Cloud (unpacked). load: 1 after a good read, else 0 with found all zero;
// damaged, when given, tells a file that was there but not whole from no file at all.
// save: the cloud write's result.
int loadTwitchFile(uint8_t found[TWITCH_FOUND_SLOTS], int* damaged = nullptr);
int saveTwitchFile(const uint8_t found[TWITCH_FOUND_SLOTS]);
