/*
 * Builds map, background and character files byte by byte for the world tests through the Bytes
 * writer, so tests can hand the loaders exact layouts and then damage chosen offsets. mapFile lays
 * out a "MAP_" file field by field according to the version, and appends one backBlock for each
 * flagged tileset slot. MapFileOptions picks the version, the table sizes and the values that
 * tests vary. Each writer returns a fresh Bytes and shares no state with the others.
 */
#pragma once
// Hand-made "MAP_", "BACK" and "CHAR" files for the world tests, field by field as each version
// lays them out.

#include "tests/world/world_test_support.h"

// One 256 × 256 picture at four bytes per pixel, 262144 bytes.
constexpr int kHeroPictureBytes = 256 * 256 * 4;

// A "BACK" block whose every pixel of kind k is base + k.
inline Bytes backBlock(int version, const char* title, uint32_t base, const uint8_t styles[4] = nullptr)
{
    // Width and height of each pixel kind. Kind 0 holds 32 × 32 = 1024 pixels, and version 0
    // blocks leave out kind 7.
    static const int sizes[8][2] = {{32, 32}, {16, 8}, {16, 8}, {8, 32}, {32, 32}, {16, 8}, {16, 8}, {16, 8}};
    Bytes b;
    b.tag("BACK").i32(version).text(title, 32).text("about", 256).i32(4242).u8(0x85);
    if (version >= 2) {
        const uint8_t d[4] = {1, 2, 0, 9};
        b.raw(styles ? styles : d, 4);
    }
    const int kinds = version >= 1 ? 8 : 7;
    for (int k = 0; k < kinds; k++)
        for (int i = 0; i < sizes[k][0] * sizes[k][1]; i++)
            b.i32(int(base + uint32_t(k)));
    b.tag("back");
    return b;
}

// The defaults give the full version 7 layout that save writes: 39 skin flags and 10 slots, none
// of them flagged.
struct MapFileOptions {
    int version = 7;
    bool roomFlags = true;      // field 13 present
    int skinCount = 39;         // field 18
    int slotCount = 10;         // field 21
    std::vector<int> slotsWithTileset = {};  // slots whose flag is set (each gets a BACK block)
    // Written as the first of the three ints that version 3 and later carry. The format tests tie
    // 0x100 to the map using its own hero skin.
    int flags = 0x100;
    uint8_t heroByte = 0x5A;
    // When false, only the opening section tag becomes "XSET"; "tset" and "map_" are still
    // written.
    bool closingTags = true;
};

// Values run from 0 to 12; for example, block 100 holds 700 % 13 = 11.
inline uint8_t blockPattern(int i) { return uint8_t((i * 7) % 13); }

inline Bytes mapFile(const MapFileOptions& o = {})
{
    Bytes b;
    // Fields follow the loader's order: title, description and published id from version 2, start
    // from 4, capsule from 5, and the three ints from 3. Then come the blocks, the 128 room
    // triples and the optional room flags.
    b.tag("MAP_").i32(o.version);
    if (o.version >= 2)
        b.text("NEW TITLE", 32).text("new description", 256).i32(9001);
    if (o.version >= 4)
        b.u8(1).u8(2).u8(3).u8(4);
    if (o.version >= 5)
        b.u8(5).u8(6).u8(7).u8(8);
    if (o.version >= 3)
        b.i32(o.flags).i32(0x0000000A).i32(12);
    for (int i = 0; i < 12288; i++)
        b.u8(blockPattern(i));
    for (int i = 0; i < 128; i++)
        b.u8(i % 10).u8(i % 33).u8(i % 200);
    if (o.roomFlags)
        for (int i = 0; i < 128; i++)
            b.u8(i % 64);
    // Versions 0 and 1 keep title and description after the room tables, and version 1 adds a
    // published id of 55 after them.
    if (o.version < 2) {
        b.text("OLD TITLE", 32).text("old description", 256);
        if (o.version == 1)
            b.i32(55);
    }
    if (o.version >= 6) {
        b.fill(o.heroByte, kHeroPictureBytes);
        b.i32(o.skinCount);
        // A negative skin count writes no flags, so the count field disagrees with what follows.
        for (int i = 0; i < std::max(o.skinCount, 0); i++)
            b.u8(i % 2);
    }
    if (o.version >= 7) {
        b.tag(o.closingTags ? "TSET" : "XSET");
        b.u8(o.slotCount);
        for (int s = 0; s < o.slotCount; s++) {
            bool set = false;
            for (int w : o.slotsWithTileset)
                set |= w == s;
            b.u8(set ? 1 : 0);
        }
        // BACK blocks follow the order of slotsWithTileset, not slot order. Slot w gets base
        // 0xFF000100 × (w + 1), so slot 1's first kind is 0xFF000200.
        for (int w : o.slotsWithTileset) {
            Bytes back = backBlock(2, "inner", 0xFF000100u * uint32_t(w + 1));
            b.raw(back.b.data(), back.b.size());
        }
        b.tag("tset");
    }
    b.tag("map_");
    return b;
}

// A "CHAR" block whose frame f pixels are all base + f.
inline Bytes charBlock(int version, const char* title, uint32_t base, int adult = 1)
{
    Bytes b;
    // Version 0 characters lack the adult byte. Each of the 7 frames holds 256 pixels.
    b.tag("CHAR").i32(version).text(title, 32).text("a character", 256).i32(777);
    if (version >= 1)
        b.u8(adult);
    for (int f = 0; f < 7; f++)
        for (int i = 0; i < 256; i++)
            b.i32(int(base + uint32_t(f)));
    b.tag("char");
    return b;
}
