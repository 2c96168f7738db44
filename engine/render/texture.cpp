#include "engine/files/file.h"
#include "engine/memory/fatal.h"
#include "engine/memory/memory.h"
#include "engine/render/gl_backend.h"
#include "engine/render/image_bank.h"
#include "engine/render/texture_inflate.h"

#include <cstdint>
#include <cstring>

int smoothTextures = 1;

void t_texture::load(tv_file& file, unsigned char* inflated)
{
    char tag[4] = {};
    file.read(tag, 4);
    bool packed = std::memcmp(tag, "TEXC", 4) == 0;
    if (!packed && std::memcmp(tag, "TEX ", 4) != 0)
        fatalError("Texture header failed");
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
    if (packed && inflated) {
        file.seek(file.tell() + stored);
        file.readInt(); // "tex "
        pixels = inflated; // swapped already
        return;
    }
    pixels = static_cast<unsigned char*>(memAlloc(stored, "data (t_texture::load)", 1));
    file.read(pixels, stored);
    file.readInt(); // "tex "
    if (packed) {
        unsigned char* inflated = nullptr;
        int inflatedSize = 0;
        inflate(pixels, stored, &inflated, &inflatedSize);
        memFree(pixels, 0);
        pixels = inflated;
        if (inflatedSize != size)
            fatalError("Problema al descomprimir: tama\xF1os no concuerdan");
    }
    swapRedBlue();
}

void swapRedBlueBytes(unsigned char* pixels, size_t count, int bytesPerPixel)
{
    if (bytesPerPixel == 4) {
        // Two pixels per 64-bit word: the same byte moves, half the steps.
        size_t i = 0;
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
    if (!pixels)
        return 0;
    const GlBackend& gl = glBackend();
    glName = name ? name : gl.createTexture();
    gl.uploadTexture(glName, width, height, bytesPerPixel, pixels);
    if (!keepPixels)
        freePixels();
    return 1;
}

void t_texture::deleteGl() { glBackend().deleteTexture(glName); }

void t_texture::freePixels()
{
    memFree(pixels, 0);
    pixels = nullptr;
}

bool t_texture::hasAlpha() const
{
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
