// Shared atlas pages: the packing, the gathering of uploads and the places textures hold in pages.
#include "engine/render/texture_atlas.h"

#include "engine/memory/memory.h"
#include "engine/render/gl_backend.h"
#include "engine/render/image_bank.h"

#include <algorithm>
#include <cstring>
#include <numeric>

int textureAtlasEnabled = 1;
int atlasTextures = 0;

// Sorts the boxes tallest first, with wider first on equal heights, and lays them left to right on
// shelves. A box that would pass pageWidth opens a new shelf below the tallest box of the current
// one. A shelf that would pass limit opens a new page. Example: limit 512, widest 2048, so
// pageWidth is 512. Boxes 300×100 and 300×80: the first goes at (0,0); 300+300 > 512 puts the
// second on a shelf at (0,100). The page records 300×180, the extent used and not pageWidth.
int packAtlas(const AtlasBox* boxes, int count, int limit, int widest, AtlasPlace* places, std::vector<AtlasPage>& pages)
{
    pages.clear();
    // A page is never wider than the GL limit or than widest.
    const int pageWidth = std::min(limit, widest);
    // Tallest first, so that each shelf wastes little above its shorter boxes.
    std::vector<int> order(size_t(std::max(count, 0)));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return boxes[a].height != boxes[b].height ? boxes[a].height > boxes[b].height : boxes[a].width > boxes[b].width;
    });
    int placed = 0;
    int shelfX = 0, shelfY = 0, shelfHeight = 0;
    for (int i : order) {
        const AtlasBox& b = boxes[i];
        // Each box starts unplaced, so a skipped box reports page -1 to the caller.
        places[i] = {-1, 0, 0};
        // Empty boxes and boxes larger than a page stay at -1 and are not counted in the result.
        if (b.width <= 0 || b.height <= 0 || b.width > pageWidth || b.height > limit)
            continue;
        // The first page is made only once a box fits, so input with no fitting box leaves pages
        // empty.
        if (pages.empty())
            pages.push_back({0, 0});
        if (shelfX + b.width > pageWidth) { // the next shelf
            shelfY += shelfHeight;
            shelfX = 0;
            shelfHeight = 0;
        }
        // A box is never taller than limit, so a fresh page always takes it at (0,0).
        if (shelfY + b.height > limit) { // the next page
            pages.push_back({0, 0});
            shelfX = shelfY = shelfHeight = 0;
        }
        const int page = int(pages.size()) - 1;
        places[i] = {page, shelfX, shelfY};
        shelfX += b.width;
        shelfHeight = std::max(shelfHeight, b.height);
        // Page sizes grow with each box placed, so a page ends as the bounding box of its
        // contents.
        pages[size_t(page)].width = std::max(pages[size_t(page)].width, shelfX);
        pages[size_t(page)].height = std::max(pages[size_t(page)].height, shelfY + b.height);
        placed++;
    }
    return placed;
}

namespace {

// owners counts the textures holding places on the page. When it drops to zero the GL texture is
// deleted and glName becomes 0, which marks the page dead. Entries are never removed, so page and
// place indexes stay valid.
struct Page {
    unsigned glName;
    int width, height;
    int owners;
};

// A texture's place inside a page (its border around it).
struct Place {
    int page;
    // The sizes include the border (texture size + 2). takeIntoAtlas compares them to find a free
    // place to reuse.
    int x, y, width, height;
    t_texture* owner; // null: free for a texture of the same size
};

// A texture held until finishTextureAtlas, with whether its pixels must survive the upload.
struct Gathered {
    t_texture* texture;
    int keepPixels;
};

std::vector<Page> pages;
std::vector<Place> places;
std::vector<Gathered> gathered;
// True between beginTextureAtlas and finishTextureAtlas. takeIntoAtlas gathers only when both this
// and atlasTextures are set.
bool gathering = false;
// Padded pixels of one texture, for uploads of edited textures (made at start-up, so that an
// animated texture's upload each frame allocates nothing).
unsigned char* scratch = nullptr;
// The capacity of scratch, which only grows.
size_t scratchBytes = 0;

// Only textures that are not smooth, have pixels and a size, and are RGB or RGBA go into pages.
bool fitsAtlas(const t_texture& t)
{
    return !t.smooth && t.pixels && t.width > 0 && t.height > 0 && (t.bytesPerPixel == 3 || t.bytesPerPixel == 4);
}

// Writes the texture with its wrapped border into a w+2 × h+2 block of RGBA rows `stride` bytes apart.
void writePadded(const t_texture& t, unsigned char* out, size_t stride)
{
    const int w = t.width, h = t.height, bpp = t.bytesPerPixel;
    for (int y = -1; y <= h; y++) {
        // The wrap maps row -1 to the last row and row h to the first. With h = 4, y = -1 reads
        // row 3 and y = 4 reads row 0. The same holds for columns.
        const int sy = (y + h) % h;
        const unsigned char* row = t.pixels + size_t(sy) * size_t(w) * size_t(bpp);
        unsigned char* o = out + size_t(y + 1) * stride;
        for (int x = -1; x <= w; x++) {
            const unsigned char* p = row + size_t((x + w) % w) * size_t(bpp);
            o[0] = p[0];
            o[1] = p[1];
            o[2] = p[2];
            // Pages are always RGBA, so RGB sources get an opaque alpha.
            o[3] = bpp == 4 ? p[3] : 255;
            o += 4;
        }
    }
}

void ensureScratch(size_t bytes)
{
    // The buffer only grows; its old contents are discarded when it is replaced.
    if (bytes <= scratchBytes)
        return;
    memFree(scratch, 0);
    scratch = static_cast<unsigned char*>(memAlloc(int(bytes), "atlas upload scratch", 0));
    scratchBytes = bytes;
}

void placeTexture(t_texture& t, int placeIndex)
{
    const Place& p = places[size_t(placeIndex)];
    const Page& page = pages[size_t(p.page)];
    t.inAtlas = 1;
    t.atlasPlace = placeIndex;
    t.glName = page.glName;
    // The +1 skips the border, so the texture's coordinates point at its own first texel.
    t.pageX = p.x + 1;
    t.pageY = p.y + 1;
    t.pageWidth = page.width;
    t.pageHeight = page.height;
    // Each placed texture adds an owner, which releaseAtlasPlace removes.
    pages[size_t(p.page)].owners++;
    places[size_t(placeIndex)].owner = &t;
}

void uploadApart(t_texture& t, int keepPixels)
{
    const GlBackend& gl = glBackend();
    t.inAtlas = 0;
    t.glName = gl.createTexture();
    gl.uploadTexture(t.glName, t.width, t.height, t.bytesPerPixel, t.pixels);
    if (!keepPixels)
        t.freePixels();
}

} // namespace

// Clears anything left over, so only textures gathered from now on are packed.
void beginTextureAtlas()
{
    gathering = true;
    gathered.clear();
}

void finishTextureAtlas()
{
    gathering = false;
    const GlBackend& gl = glBackend();
    const int limit = gl.maxTextureSize();
    std::vector<AtlasBox> boxes;
    for (const Gathered& g : gathered)
        boxes.push_back({g.texture->width + 2, g.texture->height + 2});
    std::vector<AtlasPlace> placed(boxes.size(), AtlasPlace{-1, 0, 0});
    std::vector<AtlasPage> made;
    // With the atlas off or the GL limit below atlasMinimumLimit, made stays empty and every place
    // stays at page -1, so every gathered texture is uploaded apart.
    if (textureAtlasEnabled && limit >= atlasMinimumLimit)
        packAtlas(boxes.data(), int(boxes.size()), limit, atlasPageWidth, placed.data(), made);
    // New pages are appended after the existing ones, so packAtlas page indexes are shifted by
    // firstPage.
    const int firstPage = int(pages.size());
    size_t largest = 0;
    for (size_t p = 0; p < made.size(); p++) {
        const AtlasPage& m = made[p];
        const size_t bytes = size_t(m.width) * size_t(m.height) * 4;
        auto* pixels = static_cast<unsigned char*>(memAlloc(int(bytes), "atlas page", 1));
        for (size_t i = 0; i < gathered.size(); i++)
            if (placed[i].page == int(p))
                writePadded(*gathered[i].texture, pixels + (size_t(placed[i].y) * size_t(m.width) + size_t(placed[i].x)) * 4,
                            size_t(m.width) * 4);
        const unsigned name = gl.createTexture();
        gl.uploadTexture(name, m.width, m.height, 4, pixels);
        // After the upload the page's pixels live only in GL; later edits go through
        // reuploadAtlasTexture.
        memFree(pixels, 0);
        pages.push_back({name, m.width, m.height, 0});
    }
    for (size_t i = 0; i < gathered.size(); i++) {
        t_texture& t = *gathered[i].texture;
        if (placed[i].page < 0) {
            uploadApart(t, gathered[i].keepPixels);
            continue;
        }
        // The place keeps the padded size, so a later texture of the same size can take it once it
        // is free.
        places.push_back({firstPage + placed[i].page, placed[i].x, placed[i].y, boxes[i].width, boxes[i].height, nullptr});
        placeTexture(t, int(places.size()) - 1);
        // The largest kept texture sizes the scratch buffer now, so reuploads of edited textures
        // need no allocation later.
        if (gathered[i].keepPixels)
            largest = std::max(largest, size_t(boxes[i].width) * size_t(boxes[i].height) * 4);
        else
            t.freePixels();
    }
    ensureScratch(largest);
    gathered.clear();
}

void forgetTextureAtlas()
{
    // Textures still marked inAtlas then fail ownsAtlasPlace, because their place index is past
    // the end or the place now belongs to another texture.
    pages.clear();
    places.clear();
    gathered.clear();
    gathering = false;
}

bool takeIntoAtlas(t_texture& t, int keepPixels)
{
    if (!textureAtlasEnabled || !fitsAtlas(t))
        return false;
    if (gathering && atlasTextures) {
        // Only the pointer is held, so the texture must stay alive until finishTextureAtlas.
        gathered.push_back({&t, keepPixels});
        return true;
    }
    // A texture of a bank loaded again (a tileset put back) takes the place its old one left.
    for (size_t i = 0; i < places.size(); i++) {
        const Place& p = places[i];
        // The first free place on a live page with exactly the padded size is taken.
        if (!p.owner && pages[size_t(p.page)].glName && p.width == t.width + 2 && p.height == t.height + 2) {
            placeTexture(t, int(i));
            // The page still holds the old texture's pixels there. This call must come after
            // placeTexture, because reuploading checks ownership.
            reuploadAtlasTexture(t);
            if (!keepPixels)
                t.freePixels();
            return true;
        }
    }
    // False when not gathering and no free place of this size exists.
    return false;
}

void reuploadAtlasTexture(const t_texture& t)
{
    // Nothing happens when the texture lost its place or its pixels were freed.
    if (!ownsAtlasPlace(t) || !t.pixels)
        return;
    const Place& p = places[size_t(t.atlasPlace)];
    const size_t stride = size_t(p.width) * 4;
    ensureScratch(stride * size_t(p.height));
    writePadded(t, scratch, stride);
    // The upload starts at the place's corner, border included, not at pageX and pageY.
    glBackend().uploadSubTexture(t.glName, p.x, p.y, p.width, p.height, scratch);
}

void releaseAtlasPlace(t_texture& t)
{
    // A texture without a valid place is only unmarked; no page count changes.
    if (!ownsAtlasPlace(t)) {
        t.inAtlas = 0;
        return;
    }
    Place& p = places[size_t(t.atlasPlace)];
    p.owner = nullptr;
    t.inAtlas = 0;
    Page& page = pages[size_t(p.page)];
    // The page is deleted with its last owner. Its places then keep their page index but are
    // skipped by takeIntoAtlas, since glName is 0.
    if (--page.owners == 0 && page.glName) {
        glBackend().deleteTexture(page.glName);
        page.glName = 0;
    }
}

bool ownsAtlasPlace(const t_texture& t)
{
    // The owner check rejects a place now held by another texture. The glName check rejects a page
    // deleted or remade since.
    return t.inAtlas && t.atlasPlace >= 0 && size_t(t.atlasPlace) < places.size() &&
           places[size_t(t.atlasPlace)].owner == &t && pages[size_t(places[size_t(t.atlasPlace)].page)].glName == t.glName;
}

// Only live pages (glName not 0) are counted, here and in atlasPageBytes.
int atlasPageCount()
{
    int n = 0;
    for (const Page& p : pages)
        n += p.glName != 0;
    return n;
}

long atlasPageBytes()
{
    long bytes = 0;
    for (const Page& p : pages)
        if (p.glName)
            bytes += long(p.width) * long(p.height) * 4;
    return bytes;
}

bool isAtlasPage(unsigned glName)
{
    for (const Page& p : pages)
        if (p.glName && p.glName == glName)
            return true;
    return false;
}
