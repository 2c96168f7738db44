/*
 * Reads IDB image banks into t_idb records and keeps the registry of loaded banks by name.
 * loadFile refuses a name or a record that is already registered, then takes a prefetched file or
 * opens the file itself; either way the bank is walked by the checks in idb_check before
 * readChecked parses it, so the loaders here read counts and indices without checking them again.
 * readChecked fills the textures, then the images that point into the texture list, then the
 * animations that point at the image list, and uploads the textures. A bank is registered only
 * after all of that; free undoes it.
 */
#include "engine/render/image_bank.h"

#include "engine/files/file.h"
#include "engine/memory/fatal.h"
#include "engine/memory/memory.h"
#include "engine/render/idb_check.h"
#include "engine/render/idb_prefetch.h"
#include "engine/util/tools.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

IdbRegistry idbRegistry;

namespace {

// The tracker refuses names of 128 characters or more; names built from file names are cut.
constexpr int allocNameSize = 128;

// snprintf always terminates the copy, cutting the source to capacity - 1 characters, 63 for a
// registry name.
void boundedCopy(char* dest, int capacity, const char* source)
{
    std::snprintf(dest, size_t(capacity), "%s", source);
}

int registryIndex(const t_idb* bank)
{
    for (int i = 0; i < idbRegistry.count; i++)
        if (idbRegistry.banks[i] == bank)
            return i;
    return -1;
}

// Registered names are cut to 63 characters; compare a new name the same way.
bool sameName(const char* registered, const char* name)
{
    char bounded[idbNameSize];
    boundedCopy(bounded, idbNameSize, name);
    return std::strcmp(registered, bounded) == 0;
}

// Whether the image's rectangle holds only fully opaque texels; rectangles come from the file, so
// they are bounded by the texture first.
int imageIsOpaque(const t_img& img)
{
    const t_texture* t = img.texture;
    if (!t || !t->pixels)
        return 0;
    // Clamped to the texture: left -5 and right 300 on a 256-wide texture check columns 0 to 255.
    const int x0 = img.left < 0 ? 0 : img.left, x1 = img.right > t->width ? t->width : img.right;
    const int y0 = img.top < 0 ? 0 : img.top, y1 = img.bottom > t->height ? t->height : img.bottom;
    if (x0 >= x1 || y0 >= y1)
        return 0;
    // Three bytes per pixel carry no alpha, so any non-empty rectangle is opaque.
    if (t->bytesPerPixel == 3)
        return 1;
    for (int y = y0; y < y1; y++) {
        // Points at the alpha byte (offset 3) of the rectangle's first texel in row y, then steps
        // 4 bytes per texel.
        const unsigned char* row = t->pixels + (size_t(y) * size_t(t->width) + size_t(x0)) * 4 + 3;
        for (int x = x0; x < x1; x++, row += 4)
            if (*row != 255)
                return 0;
    }
    return 1;
}

} // namespace

const char* findIdbName(const t_idb* bank)
{
    int i = registryIndex(bank);
    return i < 0 ? nullptr : idbRegistry.names[i];
}

void t_textures::load(tv_file& file, const char* name, unsigned char* const* inflated)
{
    file.readInt(); // "TEXL"
    count = capacity = file.readInt();
    char allocName[allocNameSize];
    if (name)
        std::snprintf(allocName, sizeof allocName, "texLst (t_textures::load) (%.90s)", name);
    else
        boundedCopy(allocName, allocNameSize, "texLst (t_textures::load)");
    list = static_cast<t_texture*>(memAlloc(count * int(sizeof(t_texture)), allocName, 1));
    for (int i = 0; i < count; i++)
        list[i].load(file, inflated ? inflated[i] : nullptr);
    file.readInt(); // "texl"
}

void t_img::load(tv_file& file, t_texture* textures)
{
    file.readInt(); // "IMG "
    file.readInt();
    uLeft = file.readFloat();
    vTop = file.readFloat();
    uRight = file.readFloat();
    vBottom = file.readFloat();
    left = file.readInt();
    top = file.readInt();
    right = file.readInt();
    bottom = file.readInt();
    // The walk bounded this index, so the pointer stays inside the texture list.
    texture = textures + file.readInt();
    file.readInt(); // "img "
}

void t_imgs::load(tv_file& file, t_texture* textures)
{
    file.readInt(); // "IMGS"
    count = capacity = file.readInt();
    list = static_cast<t_img*>(memAlloc(count * int(sizeof(t_img)), "imgLst (t_imgs::load)", 1));
    for (int i = 0; i < count; i++)
        list[i].load(file, textures);
    file.readInt(); // "imgs"
}

void t_imgs::free()
{
    memFree(list, 0);
    list = nullptr;
    count = capacity = 0;
}

void t_limg::load(tv_file& file)
{
    file.readInt(); // "LIMG"
    frameCount = file.readInt();
    value = file.readInt();
    // Each frame is two ints, 8 bytes.
    frames = static_cast<t_limgFrame*>(memAlloc(frameCount * 8, "frmLst (t_limg::load)", 1));
    for (int i = 0; i < frameCount; i++) {
        frames[i].image = file.readInt();
        frames[i].value = file.readInt();
    }
    file.readInt(); // "limg"
}

void t_limg::free()
{
    memFree(frames, 0);
    frames = nullptr;
    frameCount = 0;
    images = nullptr;
}

void t_limgs::load(tv_file& file)
{
    file.readInt(); // "LIMS"
    count = file.readInt();
    value = file.readInt();
    // With no animations the list stays null from the zeroing in readChecked, and free's loop does
    // nothing.
    if (count > 0) {
        list = static_cast<t_limg*>(memAlloc(count * int(sizeof(t_limg)), "limgLst (t_limgs::load)", 1));
        for (int i = 0; i < count; i++)
            list[i].load(file);
    }
    file.readInt(); // "lims"
}

void t_limgs::free()
{
    for (int i = 0; i < count; i++)
        list[i].free();
    memFree(list, 0);
    list = nullptr;
    count = 0;
}

int t_idb::read(tv_file& file, const char* name, int keepPixels)
{
    // Every count, size, index and compressed stream is checked before the record is touched;
    // the check's inflated pixels become the textures'.
    std::vector<unsigned char*> inflated;
    // The walk keeps pixels unless this load leaves textures packed: with texturesPackedUntilDrawn
    // set and keepPixels 0 it only checks the streams and hands back nulls.
    checkIdbFile(file, name, inflated, !(texturesPackedUntilDrawn && !keepPixels));
    return readChecked(file, name, keepPixels, inflated);
}

int t_idb::readChecked(tv_file& file, const char* name, int keepPixels, std::vector<unsigned char*>& inflated)
{
    // Zeroed first, so every list starts null with a count of zero.
    std::memset(this, 0, sizeof *this);
    char guardName[allocNameSize];
    boundedCopy(guardName, allocNameSize, name ? name : "unnamed idb");
    // free ends the program unless these four bytes still read abcd when the bank is freed.
    guard = static_cast<unsigned char*>(memAlloc(4, guardName, 1));
    std::memcpy(guard, "abcd", 4);
    file.readInt(); // "IDB "
    textures.load(file, name, inflated.data());
    // The textures own these blocks now; prefetched.release() after this call would free whatever
    // the vector still held.
    inflated.clear(); // taken over by the textures
    images.load(file, textures.list);
    for (int i = 0; i < images.count; i++)
        images.list[i].opaque = imageIsOpaque(images.list[i]);
    animations.load(file);
    for (int i = 0; i < animations.count; i++)
        animations.list[i].images = &images;
    file.readInt(); // "idb "
    uploadTextures(keepPixels);
    return 1;
}

int t_idb::loadFile(const char* name, int keepPixels, int alreadyLoadedIsFine)
{
    // One pass refuses both a name that is already loaded and a record that already holds a bank.
    for (int i = 0; i < idbRegistry.count; i++) {
        if (sameName(idbRegistry.names[i], name)) {
            if (alreadyLoadedIsFine)
                return 1;
            fatalError("Idb ya ha sido cargada");
        }
        if (idbRegistry.banks[i] == this)
            fatalError("Esta idb ya contiene datos. Primero deber" "\xED" "a ser liberada");
    }
    PrefetchedIdb prefetched;
    if (takePrefetchedIdb(name, prefetched)) {
        // Read and inflated on a worker already; everything else as for a file opened here.
        if (prefetched.thrown)
            std::rethrow_exception(prefetched.thrown);
        if (!prefetched.opened)
            return 0;
        if (!prefetched.checked) {
            // Copied before release, which clears the result the message came from.
            const std::string failure = prefetched.failure;
            prefetched.release();
            fatalError(failure.c_str());
        }
        readChecked(*prefetched.file, name, keepPixels, prefetched.inflated);
        prefetched.release();
    } else {
        tv_file file;
        if (!file.openForRead(name))
            return 0;
        read(file, name, keepPixels);
        file.close();
    }
    // The registry is checked only after the bank was read, so a full registry ends the program
    // with the bank loaded.
    if (idbRegistry.count >= maxIdbs)
        fatalError("Excedido numero m" "\xE1" "ximo de Idb abiertas");
    boundedCopy(idbRegistry.names[idbRegistry.count], idbNameSize, name);
    idbRegistry.banks[idbRegistry.count] = this;
    idbRegistry.count++;
    return 1;
}

void t_idb::free(int deleteTextures)
{
    int index = registryIndex(this);
    // An unregistered bank is left as it is.
    if (index < 0)
        return;
    animations.free();
    images.free();
    if (deleteTextures) {
        this->deleteTextures();
        textures.free();
    }
    if (!guard || std::memcmp(guard, "abcd", 4) != 0)
        fatalError("idb mem fail");
    memFree(guard, 0);
    guard = nullptr;
    // Both arrays are updated at the same index before the count drops, keeping names paired with
    // banks.
    tools.removeAt(index, idbRegistry.count, idbRegistry.banks, int(sizeof idbRegistry.banks[0]));
    tools.removeAt(index, idbRegistry.count, idbRegistry.names, int(sizeof idbRegistry.names[0]));
    idbRegistry.count--;
}

t_img* t_idb::getImg(int index)
{
    // A negative or out-of-range index, or a bank without an image list, gives null.
    if (index < 0 || index >= images.count || !images.list)
        return nullptr;
    return &images.list[index];
}
