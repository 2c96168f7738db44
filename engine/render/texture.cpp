/*
 * Loads texture records, either raw or packed, and swaps red and blue once the pixels are
 * unpacked. upload sends them to GL, into a shared atlas page when takeIntoAtlas accepts them,
 * otherwise as their own texture. Packed textures can stay packed until first drawn, when unpack
 * inflates, swaps and uploads them. findWhiteTexel records uniformly white and uniformly opaque
 * 3x3 texel blocks for the sprite batch. The t_textures and t_idb methods apply these per texture
 * over a list.
 */
#include "engine/files/file.h"
#include "engine/memory/fatal.h"
#include "engine/memory/memory.h"
#include "engine/render/gl_backend.h"
#include "engine/render/image_bank.h"
#include "engine/render/texture_atlas.h"
#include "engine/render/texture_inflate.h"

#include <cstdint>
#include <cstring>

// Copied into each texture's smooth flag at load.
int smoothTextures = 1;
// Nonzero keeps packed bytes in memory after load, leaving inflate, swap and upload to unpack.
int texturesPackedUntilDrawn = 0;

void t_texture::load(tv_file& file, unsigned char* inflated)
{
    char tag[4] = {};
    file.read(tag, 4);
    bool packed = std::memcmp(tag, "TEXC", 4) == 0;
    if (!packed && std::memcmp(tag, "TEX ", 4) != 0)
        fatalError("Texture header failed");
    // The record is cleared only after the tag is checked, then filled from the header fields.
    std::memset(this, 0, sizeof *this);
    smooth = smoothTextures;
    file.readInt(); // id: the GL name comes from the upload
    file.readInt();
    width = file.readInt();
    height = file.readInt();
    file.readInt();
    bytesPerPixel = file.readInt();
    const int size = width * height * bytesPerPixel;
    const int stored = packed ? file.readInt() : size;
    // When the caller supplies pixels, the stored bytes are skipped so the file stays aligned on
    // the next field.
    if (packed && inflated) {
        file.seek(file.tell() + stored);
        file.readInt(); // "tex "
        pixels = inflated; // swapped already
        return;
    }
    pixels = static_cast<unsigned char*>(memAlloc(stored, "data (t_texture::load)", 1));
    file.read(pixels, stored);
    file.readInt(); // "tex "
    // Packed bytes move to packedPixels, and pixels stays null until inflated.
    if (packed) {
        packedPixels = pixels;
        packedBytes = stored;
        pixels = nullptr;
        if (texturesPackedUntilDrawn)
            return;
        inflatePacked();
    }
    swapRedBlue();
}

void t_texture::inflatePacked()
{
    unsigned char* inflated = nullptr;
    int inflatedSize = 0;
    inflate(packedPixels, packedBytes, &inflated, &inflatedSize);
    memFree(packedPixels, 0);
    packedPixels = nullptr;
    packedBytes = 0;
    pixels = inflated;
    // Packed bytes are freed first, so a size mismatch is fatal with only the inflated buffer
    // held.
    if (inflatedSize != width * height * bytesPerPixel)
        fatalError("Problema al descomprimir: tama\xF1os no concuerdan");
}

void swapRedBlueBytes(unsigned char* pixels, size_t count, int bytesPerPixel)
{
    if (bytesPerPixel == 4) {
        // Two pixels per 64-bit word: the same byte moves, half the steps.
        size_t i = 0;
        // In each 32-bit half, bits 0-7 and 16-23 trade places while 8-15 and 24-31 stay. For 5
        // pixels, two steps cover 4 and the tail loop handles the fifth.
        for (; i + 2 <= count; i += 2) {
            uint64_t w;
            std::memcpy(&w, pixels + i * 4, 8);
            w = ((w >> 16) & 0x000000FF000000FFull) | ((w & 0x000000FF000000FFull) << 16) | (w & 0xFF00FF00FF00FF00ull);
            std::memcpy(pixels + i * 4, &w, 8);
        }
        for (; i < count; i++) {
            uint32_t w;
            std::memcpy(&w, pixels + i * 4, 4);
            w = ((w >> 16) & 0xFF) | ((w & 0xFF) << 16) | (w & 0xFF00FF00);
            std::memcpy(pixels + i * 4, &w, 4);
        }
    } else if (bytesPerPixel == 3) {
        for (size_t i = 0; i < count; i++) {
            unsigned char t = pixels[i * 3];
            pixels[i * 3] = pixels[i * 3 + 2];
            pixels[i * 3 + 2] = t;
        }
    }
}

void t_texture::swapRedBlue()
{
    if (pixels)
        swapRedBlueBytes(pixels, size_t(width) * size_t(height), bytesPerPixel);
}

int t_texture::upload(int keepPixels, unsigned name)
{
    const GlBackend& gl = glBackend();
    // A packed texture gets only a name here. Without keepPixels, no data reaches GL until unpack
    // runs.
    if (packedPixels) {
        glName = name ? name : gl.createTexture();
        if (keepPixels)
            unpack(1);
        return 1; // without kept pixels, they follow when the texture is first drawn
    }
    // No pixels counts as a failure in t_textures::upload.
    if (!pixels)
        return 0;
    // Runs before the pixels can be freed below.
    findWhiteTexel();
    if (inAtlas && name && name == glName) {
        if (ownsAtlasPlace(*this)) {
            reuploadAtlasTexture(*this);
            if (!keepPixels)
                freePixels();
            return 1;
        }
        name = 0; // its page went with a lost context
    }
    if (!name) {
        // A fresh upload: a place held in a page is left (a lost context took it already).
        releaseAtlasPlace(*this);
        if (takeIntoAtlas(*this, keepPixels))
            return 1;
    }
    inAtlas = 0;
    glName = name ? name : gl.createTexture();
    gl.uploadTexture(glName, width, height, bytesPerPixel, pixels);
    if (!keepPixels)
        freePixels();
    return 1;
}

void t_texture::unpack(int keepPixels)
{
    inflatePacked();
    swapRedBlue();
    if (!glName)
        glName = glBackend().createTexture();
    // glName is nonzero, so the atlas is tried only if this texture already holds an atlas place
    // under that name.
    upload(keepPixels, glName);
}

void t_texture::findWhiteTexel()
{
    hasWhite = hasOpaque = 0;
    // A centre needs all 8 neighbours, so at least 3x3 pixels of 3 or 4 bytes are required.
    if (!pixels || width < 3 || height < 3 || (bytesPerPixel != 3 && bytesPerPixel != 4))
        return;
    const int bpp = bytesPerPixel;
    auto at = [&](int x, int y) { return pixels + (size_t(y) * size_t(width) + size_t(x)) * size_t(bpp); };
    auto white = [&](int x, int y) {
        const unsigned char* p = at(x, y);
        for (int c = 0; c < bpp; c++)
            if (p[c] != 255)
                return false;
        return true;
    };
    auto opaque = [&](int x, int y) { return bpp == 3 || at(x, y)[3] == 255; };
    // The whole neighbourhood must qualify so that linear filtering at the centre reads the same.
    auto block = [&](int x, int y, auto test) {
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++)
                if (!test(x + dx, y + dy))
                    return false;
        return true;
    };
    // Row-major scan that stops once both kinds of block are found.
    for (int y = 1; y + 1 < height && !(hasWhite && hasOpaque); y++)
        for (int x = 1; x + 1 < width && !(hasWhite && hasOpaque); x++) {
            if (!hasOpaque && opaque(x, y) && block(x, y, opaque)) {
                hasOpaque = 1;
                // Texel centre: x 5 in width 64 gives (5 + 0.5) / 64, about 0.086.
                opaqueU = (float(x) + 0.5f) / float(width);
                opaqueV = (float(y) + 0.5f) / float(height);
            }
            if (!hasWhite && white(x, y) && block(x, y, white)) {
                hasWhite = 1;
                whiteU = (float(x) + 0.5f) / float(width);
                whiteV = (float(y) + 0.5f) / float(height);
            }
        }
}

void t_texture::deleteGl()
{
    if (inAtlas)
        releaseAtlasPlace(*this); // the page is shared
    else
        glBackend().deleteTexture(glName);
}

void t_texture::freePixels()
{
    memFree(pixels, 0);
    pixels = nullptr;
    memFree(packedPixels, 0);
    packedPixels = nullptr;
    packedBytes = 0;
}

bool t_texture::hasAlpha() const
{
    // True once any alpha byte is nonzero.
    if (!pixels || bytesPerPixel != 4)
        return false;
    const size_t count = size_t(width) * size_t(height);
    for (size_t i = 0; i < count; i++)
        if (pixels[i * 4 + 3] != 0)
            return true;
    return false;
}

int t_textures::upload(int keepPixels)
{
    // A failure does not stop the remaining uploads.
    int all = 1;
    for (int i = 0; i < count; i++)
        if (!list[i].upload(keepPixels, 0))
            all = 0;
    return all;
}

void t_textures::deleteGl()
{
    for (int i = 0; i < count; i++)
        list[i].deleteGl();
}

void t_textures::free()
{
    for (int i = 0; i < count; i++)
        list[i].freePixels();
    memFree(list, 0);
    list = nullptr;
    count = capacity = 0;
}

void t_idb::uploadTextures(int keepPixels) { textures.upload(keepPixels); }

void t_idb::deleteTextures() { textures.deleteGl(); }
