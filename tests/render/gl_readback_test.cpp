// Banks drawn by the real OpenGL backend in a window, read back texel for texel.
#include "engine/render/sprite.h"
#include "render_test_support.h"

#include <GL/glew.h>
#include <SDL2/SDL.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// This is both the window size and the logical viewport, so one logical unit is one window pixel
// and a read-back covers the whole window.
constexpr int windowSize = 256;

// One window and GL context for the whole program, made the way the game's window layer does
// (X11 driver, compatibility profile, GLEW after the context).
class GlWindow : public ::testing::Environment {
public:
    // It runs once before any test, since the environment is global. glewInit comes after the
    // context is created, because GLEW needs a current context to load entry points.
    void SetUp() override
    {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << "no X display (run the gl tests under Xvfb): " << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        // The window is double-buffered and the tests never swap, so each test draws into the back
        // buffer and reads it back from there.
        window = SDL_CreateWindow("render test", 0, 0, windowSize, windowSize, SDL_WINDOW_OPENGL);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        context = SDL_GL_CreateContext(window);
        ASSERT_NE(context, nullptr) << SDL_GetError();
        ASSERT_EQ(glewInit(), GLEW_OK);
    }

    // Each handle is released only if SetUp got as far as creating it, so a failed SetUp still
    // tears down cleanly.
    void TearDown() override
    {
        if (context) {
            // Mesa keeps per-thread state while a context is current.
            SDL_GL_MakeCurrent(window, nullptr);
            SDL_GL_DeleteContext(context);
        }
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
    }

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

// Google Test takes ownership of the environment and deletes it. The returned pointer is kept only
// so the registration runs during static initialisation.
const auto* environment = ::testing::AddGlobalTestEnvironment(new GlWindow);

} // namespace

namespace {

class GlReadback : public ::testing::Test {
protected:
    // The viewport maps logical 0..256 onto the 256-pixel window, so a sprite placed at 13 starts
    // at pixel column 13. Clearing to opaque black leaves every undrawn pixel at 0,0,0, which the
    // border checks rely on.
    void SetUp() override
    {
        installThrowingFatalHook();
        setGlBackend(nullptr); // the real driver
        viewport.windowWidth = viewport.windowHeight = windowSize;
        viewport.apply(0, 0, windowSize, windowSize);
        viewport.set(0, 0, windowSize, windowSize); // one logical unit per window pixel
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // Tests switch smoothTextures to 0 or 1. Resetting it to 1 keeps one test's filter choice from
    // leaking into the next test's bank loads.
    void TearDown() override
    {
        smoothTextures = 1;
        setFatalErrorHook(nullptr);
    }

    // Window pixel (x, y), y counted from the top, as R,G,B,A.
    std::vector<uint8_t> readBack()
    {
        // glFinish waits for the batch to be drawn before the read. Pack alignment 1 keeps rows
        // tightly packed at 256*4 bytes, matching the size of the vector.
        std::vector<uint8_t> rgba(size_t(windowSize) * windowSize * 4);
        glFinish();
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, windowSize, windowSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

    static const uint8_t* at(const std::vector<uint8_t>& rgba, int x, int y)
    {
        // GL returns rows bottom first, so window row y from the top is GL row windowSize-1-y. For
        // example, (x, 0) is at byte ((255*256)+x)*4.
        return &rgba[(size_t(windowSize - 1 - y) * windowSize + size_t(x)) * 4];
    }
};

// The first case reads image 1, an art picture placed beside a 3x3 fill so it is not at the
// texture's origin. The second reads a 2-pixel-wide bgr texture, whose 6-byte rows test the
// upload's row alignment.
TEST_F(GlReadback, NearestFilteringShowsEveryTexelExactly)
{
    const char* palette =
        "palette a FF0000\npalette b 00FF00\npalette c 0000FF\npalette d FFFFFF\n"
        "palette e 808080\npalette f 123456\npalette g FEDCBA\n";
    struct Case {
        const char* images;
        int image;
    } cases[] = {
        // Beside another image, so that it does not sit at the texture's corner.
        {"compression raw\nfill 3 3 00FFFF\nart 5 3\nabcde\nfgabc\ndefga\n", 1},
        // Three bytes per pixel in a texture two pixels wide: rows of 6 bytes, not 4-byte aligned.
        {"pixels bgr\nart 2 3\nab\ncd\nef\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.images);
        Manifest manifest = parseManifest(std::string(palette) + c.images, "test.bank", "");
        // The manifest is laid out, written as bank bytes and read back. smoothTextures is set to
        // 0 before the bank is read, so its textures use nearest filtering.
        std::vector<uint8_t> bytes = writeIdb(layOutBank(manifest));
        smoothTextures = 0;
        t_idb bank{};
        readBank(bytes, bank);
        glClear(GL_COLOR_BUFFER_BIT);
        // At scale 7, each texel covers a 7x7 block. Window pixel (left+x, top+y) is compared with
        // texel (x/7, y/7) on RGB only, so any seam or half-texel shift counts as wrong.
        const int scale = 7, left = 13, top = 21;
        t_sprite s;
        s.reset();
        s.setImage(&bank, c.image);
        s.setScale(float(scale));
        s.setPosition(float(left), float(top));
        putSprite(s);
        drawSpriteBatch(SPRITE_KEEP_TEXTURE);
        std::vector<uint8_t> rgba = readBack();
        const Picture& source = manifest.images[size_t(c.image)].picture;
        int wrong = 0;
        for (int y = 0; y < source.height * scale; y++)
            for (int x = 0; x < source.width * scale; x++)
                wrong += std::memcmp(at(rgba, left + x, top + y), source.at(x / scale, y / scale), 3) != 0;
        EXPECT_EQ(wrong, 0);
        // Nothing outside the quad.
        const uint8_t black[3] = {0, 0, 0};
        // The pixels just left of, right of and below the quad must still be black, so the quad is
        // exactly width*scale by height*scale with no extra row or column.
        EXPECT_EQ(std::memcmp(at(rgba, left - 1, top), black, 3), 0);
        EXPECT_EQ(std::memcmp(at(rgba, left + source.width * scale, top), black, 3), 0);
        EXPECT_EQ(std::memcmp(at(rgba, left, top + source.height * scale), black, 3), 0);
        // Both the GL textures and the bank's memory are released for each case before the next
        // bank is read.
        bank.deleteTextures();
        releaseBank(bank);
    }
}

// With linear filtering the quad's border samples half a texel outside the image: the gutter
// keeps the neighbouring image's colour out of it.
TEST_F(GlReadback, GutterKeepsNeighboursOutOfSmoothedImages)
{
    // The middle of three 4x4 fills (blue, red, blue) is drawn at scale 8 as a 32x32 quad with
    // linear filtering. Without a gutter, blue from the neighbouring fills must show above 64.
    // With smooth, which brings a gutter, not a trace of blue may appear.
    struct Case {
        const char* gutter;
        bool bleeds;
    } cases[] = {{"gutter 0\n", true}, {"smooth\n", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gutter);
        std::vector<uint8_t> bytes = buildBank(std::string(c.gutter) + "fill 4 4 0000FF\nfill 4 4 FF0000\nfill 4 4 0000FF\n");
        smoothTextures = 1;
        t_idb bank{};
        readBank(bytes, bank);
        glClear(GL_COLOR_BUFFER_BIT);
        t_sprite s;
        s.reset();
        s.setImage(&bank, 1);
        s.setScale(8);
        s.setPosition(64, 64);
        putSprite(s);
        drawSpriteBatch(SPRITE_KEEP_TEXTURE);
        std::vector<uint8_t> rgba = readBack();
        // minRed staying at 255 also shows the gutter keeps the edges at full red, not darkened by
        // a blend with anything else.
        int maxBlue = 0, minRed = 255;
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++) {
                maxBlue = std::max<int>(maxBlue, at(rgba, 64 + x, 64 + y)[2]);
                minRed = std::min<int>(minRed, at(rgba, 64 + x, 64 + y)[0]);
            }
        if (c.bleeds) {
            EXPECT_GT(maxBlue, 64);
        } else {
            EXPECT_EQ(maxBlue, 0);
            EXPECT_EQ(minRed, 255);
        }
        bank.deleteTextures();
        releaseBank(bank);
    }
}

TEST_F(GlReadback, UntexturedSpriteHasItsCornerColourAndBlendsWithItsAlpha)
{
    // A 10x10 red quad at half transparency is drawn over a blue clear. The centre pixel should be
    // about half red and half blue (128 each, within 2) with no green. The clear colour is put
    // back to black afterwards.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    t_sprite s;
    s.reset();
    s.setSize(10, 10);
    s.setPosition(100, 100);
    s.setColor(0xFF0000);
    s.setTransparency(0.5f, -1, -1, -1);
    putSprite(s);
    drawSpriteBatch(SPRITE_KEEP_TEXTURE);
    std::vector<uint8_t> rgba = readBack();
    const uint8_t* p = at(rgba, 105, 105);
    EXPECT_NEAR(p[0], 128, 2);
    EXPECT_EQ(p[1], 0);
    EXPECT_NEAR(p[2], 128, 2);
    glClearColor(0, 0, 0, 1);
}

} // namespace

namespace {

// The bank that the build made with luma_build_bank, loaded by file name like the game's banks.
TEST_F(GlReadback, BankBuiltAtBuildTimeLoadsByNameAndDrawsItsPictures)
{
    // Both directories come from the environment. The built bank is compared with the PNG it was
    // made from, read directly from the source tree.
    const char* buildDir = std::getenv("LUMA_BUILD_DIR");
    const char* sourceDir = std::getenv("LUMA_SOURCE_DIR");
    ASSERT_NE(buildDir, nullptr);
    ASSERT_NE(sourceDir, nullptr);
    std::string bankPath = std::string(buildDir) + "/tests/render/banks/sample.idb";
    Picture picture = readPng(std::string(sourceDir) + "/tests/render/data/sample.png");

    smoothTextures = 0;
    t_idb bank{};
    // loadFile returns 1 on success. A null pixel pointer after loading shows the texture data was
    // uploaded and then dropped.
    ASSERT_EQ(bank.loadFile(bankPath.c_str(), 0, 0), 1);
    ASSERT_EQ(bank.images.count, 8);
    EXPECT_EQ(bank.textures.list[0].pixels, nullptr); // uploaded, not kept

    // Image 0 is expected to match the whole PNG, and images 3 and 6 the given crops of it. Each
    // is drawn at its own place and scale in one batch.
    struct Draw {
        int image;
        Picture expected;
        int x, y, scale;
    } draws[] = {
        {0, picture, 8, 8, 4},
        {3, crop(picture, 8, 0, 4, 4), 80, 8, 5},
        {6, crop(picture, 2, 3, 7, 5), 8, 60, 6},
    };
    glClear(GL_COLOR_BUFFER_BIT);
    for (Draw& d : draws) {
        t_sprite s;
        s.reset();
        s.setImage(&bank, d.image);
        s.setScale(float(d.scale));
        s.setPosition(float(d.x), float(d.y));
        putSprite(s);
    }
    drawSpriteBatch(SPRITE_KEEP_TEXTURE);
    std::vector<uint8_t> rgba = readBack();
    for (const Draw& d : draws) {
        int wrong = 0;
        for (int y = 0; y < d.expected.height * d.scale; y++)
            for (int x = 0; x < d.expected.width * d.scale; x++) {
                const uint8_t* want = d.expected.at(x / d.scale, y / d.scale);
                const uint8_t* got = at(rgba, d.x + x, d.y + y);
                // Blended over black: colour × alpha.
                for (int k = 0; k < 3; k++)
                    wrong += std::abs(int(got[k]) - (want[k] * want[3] + 127) / 255) > 1;
            }
        EXPECT_EQ(wrong, 0) << "image " << d.image;
    }
    bank.free(1);
}


// Plain quads drawn within a texture's run through its white or opaque texel give the same window
// pixels as plain quads drawn with texturing off: a room-like scene of tiles, black shadows,
// see-through fills and coloured bars between sprites, drawn both ways and compared byte for byte.
int sceneDraws = 0;
// It forwards to the OpenGL backend's drawQuads and counts the calls, so the test can see how many
// draw calls one batch makes.
void countingDraw(const float* xyz, const float* rgba, const float* uv, int vertices)
{
    sceneDraws++;
    glBackendOpenGl.drawQuads(xyz, rgba, uv, vertices);
}

TEST_F(GlReadback, PlainQuadsInTextureRunsGiveTheSamePixels)
{
    // The copy keeps every other backend entry and swaps in only drawQuads. Because it is a local,
    // the real backend is restored before it goes out of scope.
    GlBackend counting = glBackendOpenGl;
    counting.drawQuads = countingDraw;
    setGlBackend(&counting);
    // A tile bank without white (like a room's tileset) and a sprite bank with a white block.
    std::vector<uint8_t> tilesBytes =
        buildBank("pixels bgr\nfill 8 8 336699\nchecker 8 8 2 AA5522 224488\ngradient 8 8 102030 F0E0D0\n");
    std::vector<uint8_t> spritesBytes = buildBank(
        "palette . 00000000\npalette a FF8000\npalette b 20C040\n"
        "art 4 4\n.ab.\nabba\nabba\n.ab.\nfill 4 4 FFFFFF\nchecker 6 6 1 FF00FF80 00FFFF\n");
    struct Fill {
        int x, y, w, h;
        unsigned colors[4];
        float transparency;
    };
    auto plain = [](const Fill& f) {
        t_sprite s;
        s.reset();
        s.setSize(float(f.w), float(f.h));
        s.setPosition(float(f.x), float(f.y));
        s.setCornerColors(f.colors[0], f.colors[1], f.colors[2], f.colors[3]);
        s.setTransparency(f.transparency, -1, -1, -1);
        putSprite(s);
    };
    auto image = [](t_idb& bank, int index, int x, int y, float scale) {
        t_sprite s;
        s.reset();
        s.setImage(&bank, index);
        s.setScale(scale);
        s.setPosition(float(x), float(y));
        putSprite(s);
    };
    // In each of three columns, 60 pixels apart, tile and sprite images are interleaved with plain
    // quads: black shadows, see-through fills, a colour ramp and white and black bars. This puts
    // plain quads between textured quads of the same texture. The draw counter is zeroed before
    // each drawing.
    auto scene = [&](t_idb& tiles, t_idb& sprites) {
        glClearColor(0.2f, 0.4f, 0.6f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        sceneDraws = 0;
        const unsigned black[4] = {0, 0, 0, 0}, grey[4] = {0x808080, 0x808080, 0x808080, 0x808080};
        const unsigned ramp[4] = {0xFF0000, 0xFF0000, 0xFFFF00, 0x00FF00};
        for (int i = 0; i < 3; i++) {
            image(tiles, i, 10 + 60 * i, 10, 6);
            plain({12 + 60 * i, 10, 3, 48, {black[0], black[1], black[2], black[3]}, 0});
            plain({10 + 60 * i, 40, 48, 16, {black[0], black[1], black[2], black[3]}, 0.25f});
            image(tiles, (i + 1) % 3, 10 + 60 * i, 70, 4);
            plain({20 + 60 * i, 75, 20, 20, {grey[0], grey[1], grey[2], grey[3]}, 0.5f});
            image(sprites, 0, 15 + 60 * i, 120, 5);
            plain({10 + 60 * i, 150, 40, 12, {ramp[0], ramp[1], ramp[2], ramp[3]}, 0});
            image(sprites, 2, 30 + 60 * i, 170, 3);
            plain({10 + 60 * i, 200, 40, 6, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}, 0.1f});
            plain({10 + 60 * i, 210, 40, 6, {black[0], black[1], black[2], black[3]}, 0});
            image(tiles, 1, 10 + 60 * i, 220, 3);
        }
        drawSpriteBatch(SPRITE_KEEP_TEXTURE);
        return readBack();
    };
    for (int smooth : {0, 1}) {
        SCOPED_TRACE(smooth ? "linear filtering" : "nearest filtering");
        smoothTextures = smooth;
        t_idb tiles{}, sprites{};
        readBank(tilesBytes, tiles, "tiles.idb");
        readBank(spritesBytes, sprites, "sprites.idb");
        // These set up the case under test: the tile texture has no white texel but an opaque one,
        // while the sprite texture has white. A joined run has to draw through whichever of these
        // texels its texture has.
        ASSERT_FALSE(tiles.textures.list[0].hasWhite);
        ASSERT_TRUE(tiles.textures.list[0].hasOpaque);
        ASSERT_TRUE(sprites.textures.list[0].hasWhite);
        // The same scene is drawn with plain quads kept apart and then joined into runs. All four
        // bytes of every pixel must match, and joining must at least halve the number of draw
        // calls.
        plainQuadsJoinRuns = 0;
        std::vector<uint8_t> apart = scene(tiles, sprites);
        const int apartDraws = sceneDraws;
        plainQuadsJoinRuns = 1;
        std::vector<uint8_t> joined = scene(tiles, sprites);
        const int joinedDraws = sceneDraws;
        int differing = 0;
        for (size_t i = 0; i < apart.size(); i += 4)
            differing += std::memcmp(&apart[i], &joined[i], 4) != 0;
        EXPECT_EQ(differing, 0);
        // Only the grey fill after a tile without white still breaks a run.
        EXPECT_GE(apartDraws, 24);
        EXPECT_LE(joinedDraws, apartDraws / 2);
        tiles.deleteTextures();
        sprites.deleteTextures();
        releaseBank(tiles);
        releaseBank(sprites);
    }
    // The real driver is selected again before counting is destroyed, and the clear colour is
    // reset.
    setGlBackend(nullptr);
    glClearColor(0, 0, 0, 1);
}

// A bank kept packed until drawn shows the same pixels through the real driver as one uploaded at
// load, smooth or not, with plain quads drawn into its runs through the texel found at unpacking.
TEST_F(GlReadback, PackedBanksDrawTheSamePixelsAsBanksUploadedAtLoad)
{
    // The first texture holds a 4x4 art picture with transparent corners and a white fill.
    // new-texture puts a 16x16 gradient, fading to alpha 0x80, in a second texture.
    std::vector<uint8_t> bytes = buildBank("palette . 00000000\npalette a FF8000\npalette b 20C040\n"
                                           "art 4 4\n.ab.\nabba\nabba\n.ab.\nfill 4 4 FFFFFF\nnew-texture\n"
                                           "gradient 16 16 102030FF F0E0D080\n");
    // Six sprites cycle through images 0, 1 and 2 at growing scales, each followed by a plain quad
    // with four corner colours, so plain quads fall inside the runs of both textures.
    auto scene = [](t_idb& bank) {
        glClearColor(0.2f, 0.4f, 0.6f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        for (int i = 0; i < 6; i++) {
            t_sprite s;
            s.reset();
            s.setImage(&bank, i % 3);
            s.setScale(float(3 + i));
            s.setPosition(float(10 + 37 * i), float(20 + 29 * i));
            putSprite(s);
            t_sprite plain;
            plain.reset();
            plain.setSize(9, 5);
            plain.setPosition(float(200 - 30 * i), float(40 + 20 * i));
            plain.setCornerColors(0xFF2040u, 0x40FF20u, 0x2040FFu, 0xFFFFFFu);
            putSprite(plain);
        }
        drawSpriteBatch(SPRITE_KEEP_TEXTURE);
        glFinish();
        std::vector<uint8_t> rgba(size_t(windowSize) * windowSize * 4);
        glReadPixels(0, 0, windowSize, windowSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    };
    for (int smooth : {0, 1}) {
        SCOPED_TRACE(smooth);
        smoothTextures = smooth;
        std::vector<uint8_t> shown[2];
        for (int packed : {0, 1}) {
            t_idb bank{};
            tv_file file;
            file.openForRead(bytes.data(), int(bytes.size()));
            // The flag is set only around this read and cleared at once, so it affects just this
            // bank. The assertion then checks that packed pixels are kept exactly when it was set.
            texturesPackedUntilDrawn = packed;
            bank.read(file, "later.idb", 0);
            texturesPackedUntilDrawn = 0;
            file.close();
            ASSERT_EQ(bank.textures.list[0].packedPixels != nullptr, packed == 1);
            shown[packed] = scene(bank);
            bank.deleteTextures();
            releaseBank(bank);
        }
        // drawn counts pixels that differ from the first byte group, the bottom-left corner, which
        // the scene never covers. More than 5000 of them shows both readings are real drawings,
        // not two equal blank frames.
        int differing = 0, drawn = 0;
        for (size_t i = 0; i < shown[0].size(); i += 4) {
            differing += std::memcmp(&shown[0][i], &shown[1][i], 4) != 0;
            drawn += std::memcmp(&shown[0][i], shown[0].data(), 4) != 0; // the corner stays cleared
        }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(drawn, 5000);
    }
    glClearColor(0, 0, 0, 1);
}

} // namespace
