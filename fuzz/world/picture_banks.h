#pragma once
// Image banks made in memory for the fuzz targets that read maps, tilesets, characters and saved
// games: the game copies pictures into them, so each texture is a full 256 x 256 picture and every
// image points at the first texture.
#include "engine/memory/memory.h"
#include "engine/render/image_bank.h"
#include "game/core/bank_pictures.h"

inline void makePictureBank(t_idb& bank, int textures, int images)
{
    bank.textures.list = static_cast<t_texture*>(memAlloc(int(sizeof(t_texture)) * textures, "fuzz textures", 1));
    bank.textures.count = bank.textures.capacity = textures;
    for (int i = 0; i < textures; i++) {
        t_texture& t = bank.textures.list[i];
        t.width = t.height = PICTURE_SIZE;
        t.bytesPerPixel = 4;
        t.pixels = static_cast<unsigned char*>(memAlloc(PICTURE_BYTES, "fuzz picture", 1));
    }
    bank.images.list = static_cast<t_img*>(memAlloc(int(sizeof(t_img)) * images, "fuzz images", 1));
    bank.images.count = bank.images.capacity = images;
    for (int i = 0; i < images; i++) {
        bank.images.list[i].texture = &bank.textures.list[0];
        bank.images.list[i].right = bank.images.list[i].bottom = 16;
    }
}
