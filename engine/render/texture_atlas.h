#pragma once
// Shared atlas textures. Textures uploaded while an atlas is being gathered are packed into a few
// big GL textures (pages), so that draws from different banks share one texture and batch into
// one draw call. Each texture keeps its own coordinates; the sprite batch maps them into its page.
// Every texture sits inside a one-texel border copied from its opposite edges, which is what the
// texture's own wrapping would read there, so sampling at its edges gives the same pixels.

#include <vector>

struct t_texture;

// Packing, apart from GL. Boxes are the padded sizes; a box that cannot fit in a page of the
// limit gets page -1 (the caller keeps that texture apart).
struct AtlasBox {
    int width, height;
};
struct AtlasPlace {
    int page;
    int x, y;
};
struct AtlasPage {
    int width, height;
};
// Shelf packing into pages at most `limit` high and min(limit, widest) wide. Returns the number of
// boxes placed.
int packAtlas(const AtlasBox* boxes, int count, int limit, int widest, AtlasPlace* places, std::vector<AtlasPage>& pages);

// The widest page made (smaller when the GL limit is smaller).
constexpr int atlasPageWidth = 2048;
// Pages smaller than this are not worth making: the textures stay apart.
constexpr int atlasMinimumLimit = 512;

// 1 (the default): gathered textures go into pages. 0 keeps every texture apart (tests compare).
extern int textureAtlasEnabled;
// While set, fresh uploads of nearest-sampled textures are gathered (the game sets it around the
// banks a play frame draws from, as it does smoothTextures).
extern int atlasTextures;

// Starts gathering; uploads are held until finishTextureAtlas.
void beginTextureAtlas();
// Packs what was gathered within the GL limit, uploads the pages (textures that do not fit are
// uploaded apart) and frees the pixels of textures not kept.
void finishTextureAtlas();
// Drops every page and place without touching GL (the context that held them is gone).
void forgetTextureAtlas();

// For t_texture: takes a fresh upload into the atlas being gathered, or into a free place of its
// size. False: upload it apart.
bool takeIntoAtlas(t_texture& texture, int keepPixels);
// Uploads the pixels of a texture placed in a page again (it was edited or animated).
void reuploadAtlasTexture(const t_texture& texture);
// The texture leaves its place (the page is deleted with its last texture).
void releaseAtlasPlace(t_texture& texture);
// Whether the texture owns a place in a live page.
bool ownsAtlasPlace(const t_texture& texture);

// For statistics: pages made and their bytes.
int atlasPageCount();
long atlasPageBytes();
bool isAtlasPage(unsigned glName);
