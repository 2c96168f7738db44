#pragma once
// Image banks: the IDB files that hold every picture of the game (textures, the image rectangles
// cut from them, and animation lists), and the registry of loaded banks.

#include <vector>

class tv_file;

struct t_texture {
    unsigned glName;
    unsigned char* pixels; // tracked; bytes R,G,B[,A] after loading, rows top to bottom
    int width, height;
    int bytesPerPixel;     // 4 or 3
    int smooth;            // 1 linear magnification, 0 nearest
    // A texel whose 3 x 3 neighbourhood is opaque white, found at upload: plain-coloured quads are
    // drawn through it within a run of this texture (colour × white = colour) instead of breaking
    // the run. whiteU, whiteV is the texel's centre; hasWhite 0 when the texture has none.
    int hasWhite;
    float whiteU, whiteV;
    // Likewise an opaque texel (any colour): black quads give black through it (0 × texel = 0).
    int hasOpaque;
    float opaqueU, opaqueV;
    // Placed in a shared atlas page (texture_atlas.h): glName is the page's, and the texture's
    // pixels sit at pageX, pageY in a page of pageWidth × pageHeight. atlasPlace indexes the
    // atlas's list of places.
    int inAtlas;
    int atlasPlace;
    int pageX, pageY, pageWidth, pageHeight;

    // A coordinate across this texture (0..1) as a coordinate of the GL texture it is drawn from.
    float glU(float u) const { return inAtlas ? (float(pageX) + u * float(width)) / float(pageWidth) : u; }
    float glV(float v) const { return inAtlas ? (float(pageY) + v * float(height)) / float(pageHeight) : v; }

    // A compressed texture read while `texturesPackedUntilDrawn` was set keeps its zlib stream here
    // (a tracked block, checked already) and has a GL name but no pixels until it is first drawn.
    unsigned char* packedPixels;
    int packedBytes;

    // inflated: the pixels of a compressed record already inflated and swapped by the bank check
    // (taken over);
    // null reads and inflates the record itself.
    void load(tv_file& file, unsigned char* inflated = nullptr);
    // Inflates one zlib stream of a compressed texture into a new tracked block of
    // width × height × bytes per pixel; *outSize receives the bytes produced.
    int inflate(const unsigned char* data, int packedSize, unsigned char** out, int* outSize);
    void swapRedBlue();
    int upload(int keepPixels, unsigned name);
    // Every draw of the texture passes here first: a texture still packed is inflated and uploaded.
    void readyForDrawing()
    {
        if (packedPixels)
            unpack(0);
    }
    // Inflates the packed stream into the pixels and uploads them under the texture's GL name.
    void unpack(int keepPixels);
    // The packed stream inflated into the pixels (colours still as stored), the stream freed.
    void inflatePacked();
    void deleteGl();
    void freePixels();
    bool hasAlpha() const;
    // Looks for the white and the opaque texel in the pixels (upload does this).
    void findWhiteTexel();
    // Appends the texture, read as 0xAARRGGBB words, to a file opened for writing as a PNG.
    int exportPNG(tv_file& file);
};

struct t_textures {
    t_texture* list;
    int count, capacity;

    void load(tv_file& file, const char* name, unsigned char* const* inflated = nullptr);
    int upload(int keepPixels);
    void deleteGl();
    void free();
};

struct t_img {
    t_texture* texture;
    float uLeft, vTop, uRight, vBottom;
    int left, top, right, bottom;
    // Every texel of the rectangle is fully opaque, as read from the file (0 when the pixels were
    // not there to look at: a texture kept packed).
    int opaque;

    void load(tv_file& file, t_texture* textures);
};

struct t_imgs {
    t_img* list;
    int count, capacity;

    void load(tv_file& file, t_texture* textures);
    void free();
};

struct t_limgFrame {
    int image;
    int value;
};

struct t_limg {
    int frameCount;
    int value;
    t_limgFrame* frames;
    t_imgs* images;

    void load(tv_file& file);
    void free();
};

struct t_limgs {
    t_limg* list;
    int count;
    int value;

    void load(tv_file& file);
    void free();
};

struct t_idb {
    t_textures textures;
    t_imgs images;
    t_limgs animations;
    unsigned char* guard;

    int loadFile(const char* name, int keepPixels, int alreadyLoadedIsFine);
    int read(tv_file& file, const char* name, int keepPixels);
    // read() after the bank check: `inflated` holds the check's pixels, which the textures take.
    int readChecked(tv_file& file, const char* name, int keepPixels, std::vector<unsigned char*>& inflated);
    void free(int deleteTextures);
    t_img* getImg(int index);
    void uploadTextures(int keepPixels);
    void deleteTextures();
};

constexpr int maxIdbs = 128;
constexpr int idbNameSize = 64;

struct IdbRegistry {
    int count;
    t_idb* banks[maxIdbs];
    char names[maxIdbs][idbNameSize];
};

extern IdbRegistry idbRegistry;

// The name under which a bank was loaded, or null for a bank that is not registered.
const char* findIdbName(const t_idb* bank);

// While set, textures being read get the smooth flag. The game sets it around its loads.
extern int smoothTextures;
// While set, compressed textures of banks loaded without keeping their pixels stay packed until
// they are first drawn (their streams are still checked at load). For pictures that start-up does
// not show.
extern int texturesPackedUntilDrawn;
