/*
 * Gives the editors the 256 x 256 RGBA pictures of a bank, checking index and shape first so
 * callers can treat null as not available.
 */
#include "game/core/bank_pictures.h"

#include "engine/render/image_bank.h"

t_texture* bankPictureTexture(t_idb& bank, int texture)
{
    if (texture < 0 || texture >= bank.textures.count || !bank.textures.list)
        return nullptr;
    t_texture& t = bank.textures.list[texture];
    if (!t.pixels || t.width != PICTURE_SIZE || t.height != PICTURE_SIZE || t.bytesPerPixel != 4)
        return nullptr;
    return &t;
}

uint32_t* bankPicture(t_idb& bank, int texture)
{
    t_texture* t = bankPictureTexture(bank, texture);
    return t ? reinterpret_cast<uint32_t*>(t->pixels) : nullptr;
}

void uploadBankPicture(t_idb& bank, int texture)
{
    // Does nothing when the picture fails those checks.
    if (t_texture* t = bankPictureTexture(bank, texture))
        t->upload(1, t->glName);
}
