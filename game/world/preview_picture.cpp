#include "engine/files/file.h"
#include "engine/memory/memory.h"
#include "engine/render/image_bank.h"
#include "game/core/bank_pictures.h"
#include "game/core/image_banks.h"
#include "game/world/content_storage.h"

#include <cstring>

namespace {

constexpr int PREVIEW_BUFFER_BYTES = 65536;

} // namespace

uint32_t* resetPreviewPicture(int texture)
{
    uint32_t* picture = bankPicture(bankCharacters, texture);
    if (!picture || texture < 0 || texture > 3)
        return nullptr;
    for (int i = 0; i < PICTURE_PIXELS; i++) {
        uint32_t v;
        std::memcpy(&v, heroLoadedPictures[texture] + size_t(i) * 4, 4);
        picture[i] = swapRedBlueOf(v);
    }
    return picture;
}

const char* writePreviewPicture(int texture, const char* cloudName)
{
    t_texture* t = bankPictureTexture(bankCharacters, texture);
    if (!t)
        return nullptr;
    void* buffer = memAlloc(PREVIEW_BUFFER_BYTES, "buffer para salvar partida", 1);
    tv_file file;
    file.openForWrite(buffer, PREVIEW_BUFFER_BYTES);
    const int exported = t->exportPNG(file);
    // A busy picture can outgrow the buffer; the file then holds its data in a block of its own,
    // so the bytes are taken from the file, not from the buffer handed to it.
    const bool written = exported && contentStorage.cloudWrite &&
                         contentStorage.cloudWrite(cloudName, file.start, file.size(), 0);
    file.close();
    memFree(buffer);
    return written ? cloudName : nullptr;
}
