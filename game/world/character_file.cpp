/*
 * Reads and writes a character in the "CHAR" block format: tag, version, 32-byte title, 256-byte
 * description, published id, an adult byte from version 1 on, seven frames of 256 four-byte
 * pixels, and a closing "char" tag. load opens the file on disk or in the Cloud and read places
 * the frames into the hero picture; save packs write's output into the Cloud under "chars/".
 * scanList loads every candidate in turn to build the selection list, so it keeps the current hero
 * aside during the walk.
 */
#include "game/world/character.h"

#include "engine/files/file.h"
#include "engine/memory/memory.h"
#include "game/world/content_storage.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int FRAME_BYTES = FRAME_SIZE * FRAME_SIZE * 4;

} // namespace

int t_character::read(tv_file& file, int frameMask, int firstFrame)
{
    if (!file.checkTag("CHAR"))
        return 0;
    const int version = file.readInt();
    file.read(title, 32);
    file.read(description, 256);
    publishedId = file.readInt();
    // A version 0 file has no adult byte, and adultContent keeps its earlier value.
    if (version >= 1)
        adultContent = file.readByte();
    // Kept frames go to consecutive frames from firstFrame. Example: mask 0x22 with firstFrame 3
    // puts stored frame 1 in frame 3 and stored frame 5 in frame 4.
    int to = firstFrame;
    for (int f = 0; f < HERO_FRAMES; f++) {
        if (!((frameMask >> f) & 1)) {
            // Unwanted frames are still read so the stream stays on the next frame.
            uint8_t skipped[FRAME_BYTES];
            file.read(skipped, FRAME_BYTES);
            continue;
        }
        for (int y = 0; y < FRAME_SIZE; y++)
            for (int x = 0; x < FRAME_SIZE; x++)
                setPixel(x, y, to, uint32_t(file.readInt()));
        to++;
    }
    // A missing closing tag fails the read, but the header and frames already read stay changed.
    if (!file.checkTag("char"))
        return 0;
    refreshTextures();
    return 1;
}

int t_character::write(tv_file& file)
{
    file.writeTag("CHAR");
    file.writeInt(CHARACTER_FILE_VERSION);
    file.write(title, 32);
    file.write(description, 256);
    file.writeInt(publishedId);
    file.writeByte(adultContent);
    // All sixteen rows of every frame, the short last frame included.
    for (int f = 0; f < HERO_FRAMES; f++)
        for (int y = 0; y < FRAME_SIZE; y++)
            for (int x = 0; x < FRAME_SIZE; x++)
                file.writeInt(int32_t(getPixel(x, y, f)));
    file.writeTag("char");
    return 1;
}

int t_character::load(const char* name, int source, int frameMask, int firstFrame)
{
    tv_file file;
    if (!openContentFile(file, name, source))
        return 0;
    // Both the read and the close must succeed; textures are refreshed even on failure, since a
    // partial read may already have changed pixels.
    const int ok = read(file, frameMask, firstFrame);
    const int closed = file.close();
    refreshTextures();
    return ok && closed ? 1 : 0;
}

int t_character::save(const char* name)
{
    // write's result is not looked at: success depends on the name fitting and the Cloud write.
    return saveContentFile("chars", name, [this](tv_file& file) { write(file); });
}

void t_character::scanList(int source)
{
    // The count is reset first, so a walk that finds nothing leaves an empty list.
    count = 0;
    // The selection cells other than the standard hero's start out transparent.
    for (int c = 0; c < 8; c++)
        for (int r = 0; r < 8; r++) {
            if (c == 0 && r == 0)
                continue;
            for (int y = 0; y < FRAME_SIZE; y++)
                for (int x = 0; x < FRAME_SIZE; x++)
                    setPixel(2 + 20 * c + x, 2 + 20 * r + y, SELECTION_FRAME, 0);
        }

    // Loading whole characters replaces the hero's frames and header; the list must not.
    backupPixels();
    char keptTitle[32], keptDescription[256];
    std::memcpy(keptTitle, title, 32);
    std::memcpy(keptDescription, description, 256);
    const int32_t keptId = publishedId, keptAdult = adultContent;

    forEachContentCandidate(source, "chars/", "chr", [&](const char* name) {
        if (count >= CHARACTER_LIST_MAX)
            return false;
        // Mask 0xFF with first frame 0 overwrites all seven hero frames and the header, which the
        // backup above undoes afterwards.
        if (load(name, source, 0xFF, 0)) {
            // Names are cut to 63 characters, titles to 29 and descriptions to 249.
            copyListField(fileNames[count], 63, name, 192);
            copyListField(titles[count], 29, title, 32);
            copyListField(descriptions[count], 249, description, 256);
            const int entry = count + 1;  // entry 0 is the standard hero
            // Twelve entries per column: list item 0 (entry 1) goes to (2, 22), list item 11
            // (entry 12) to (22, 2).
            const int left = 2 + 20 * (entry / 12), top = 2 + 20 * (entry % 12);
            for (int y = 0; y < FRAME_SIZE; y++)
                for (int x = 0; x < FRAME_SIZE; x++)
                    setPixel(left + x, top + y, SELECTION_FRAME, getPixel(x, y, 5));
            count++;
        }
        // False stops the walk once the list is full.
        return count < CHARACTER_LIST_MAX;
    });

    restorePixels();
    std::memcpy(title, keptTitle, 32);
    std::memcpy(description, keptDescription, 256);
    publishedId = keptId;
    adultContent = keptAdult;
    refreshTextures();
}
