// Atlas pages: the packing (fits, no overlap, refuses what the limit cannot hold) and textures
// gathered into pages through the recording backend (one texture for two banks, coordinates
// mapped into the page, borders, edits, falling back to separate textures).
#include "engine/render/sprite.h"
#include "engine/render/texture_atlas.h"
#include "render_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct PackCase {
    const char* name;
    std::vector<AtlasBox> boxes;
    int limit;
    int placed;   // boxes that must be placed
    int maxPages; // at most this many pages
};

bool overlap(const AtlasBox& a, const AtlasPlace& pa, const AtlasBox& b, const AtlasPlace& pb)
{
    return pa.page == pb.page && pa.x < pb.x + b.width && pb.x < pa.x + a.width && pa.y < pb.y + b.height &&
           pb.y < pa.y + a.height;
}

std::vector<AtlasBox> playLikeBoxes()
{
    // A misc bank, a boss sheet, a portrait sheet, a fire strip and 17 tile-sized textures, bordered.
    std::vector<AtlasBox> boxes = {{1026, 514}, {514, 258}, {514, 514}, {258, 66}};
    for (int i = 0; i < 17; i++)
        boxes.push_back({258, 258});
    return boxes;
}

TEST(AtlasPacking, BoxesFitInsideTheirPagesWithoutOverlapping)
{
    const PackCase cases[] = {
        {"play banks, big limit", playLikeBoxes(), 4096, 21, 1},
        {"play banks, 2048 limit", playLikeBoxes(), 2048, 21, 1},
        {"play banks, 1024 limit: misc refused", playLikeBoxes(), 1024, 20, 4},
        {"512 limit: the 514 boxes refused, one tile a page", playLikeBoxes(), 512, 18, 17},
        {"one box exactly the limit", {{512, 512}}, 512, 1, 1},
        {"a box one texel over", {{513, 10}, {10, 513}, {10, 10}}, 512, 1, 1},
        {"empty and degenerate boxes", {{0, 5}, {5, 0}, {-3, 4}}, 512, 0, 0},
        {"many small boxes spill into pages", std::vector<AtlasBox>(100, AtlasBox{100, 100}), 300, 100, 12},
    };
    for (const PackCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<AtlasPlace> places(c.boxes.size());
        std::vector<AtlasPage> pages;
        const int placed = packAtlas(c.boxes.data(), int(c.boxes.size()), c.limit, atlasPageWidth, places.data(), pages);
        EXPECT_EQ(placed, c.placed);
        EXPECT_LE(int(pages.size()), c.maxPages);
        int counted = 0;
        for (size_t i = 0; i < c.boxes.size(); i++) {
            const AtlasBox& b = c.boxes[i];
            const AtlasPlace& p = places[i];
            if (p.page < 0) {
                // Refused only when it cannot fit any page.
                EXPECT_TRUE(b.width <= 0 || b.height <= 0 || b.width > c.limit || b.height > c.limit) << "box " << i;
                continue;
            }
            counted++;
            ASSERT_LT(p.page, int(pages.size()));
            const AtlasPage& page = pages[size_t(p.page)];
            EXPECT_LE(page.width, c.limit);
            EXPECT_LE(page.height, c.limit);
            EXPECT_GE(p.x, 0);
            EXPECT_GE(p.y, 0);
            EXPECT_LE(p.x + b.width, page.width) << "box " << i;
            EXPECT_LE(p.y + b.height, page.height) << "box " << i;
            for (size_t j = 0; j < i; j++) {
                if (places[j].page >= 0) {
                    EXPECT_FALSE(overlap(b, p, c.boxes[j], places[j])) << "boxes " << i << " and " << j;
                }
            }
        }
        EXPECT_EQ(counted, placed);
    }
}

// Keeps every upload's pixels, so that the page contents can be checked.
struct Upload {
    unsigned name;
    int width, height, bytesPerPixel;
    std::vector<unsigned char> pixels;
};
std::vector<Upload> uploads;
void keepingUpload(unsigned name, int width, int height, int bytesPerPixel, const void* pixels)
{
    glBackendRecorder.uploadTexture(name, width, height, bytesPerPixel, pixels);
    const auto* p = static_cast<const unsigned char*>(pixels);
    uploads.push_back({name, width, height, bytesPerPixel,
                       std::vector<unsigned char>(p, p + size_t(width) * size_t(height) * size_t(bytesPerPixel))});
}
GlBackend makeKeepingBackend()
{
    GlBackend b = glBackendRecorder;
    b.uploadTexture = keepingUpload;
    return b;
}
const GlBackend keepingBackend = makeKeepingBackend();

class Atlas : public RecordingTest {
protected:
    void SetUp() override
    {
        RecordingTest::SetUp();
        setGlBackend(&keepingBackend);
        uploads.clear();
        forgetTextureAtlas();
        smoothTextures = 0;
        // Two banks of one texture each: four coloured images, and two grey ones.
        bankA = buildBank("fill 2 4 FF0000\nfill 2 4 00FF00\nfill 2 4 0000FF\nfill 2 4 FFFFFF\n");
        bankB = buildBank("fill 16 8 808080\nfill 16 8 404040\n");
    }

    void TearDown() override
    {
        for (t_idb* bank : {&a, &b})
            if (bank->guard) {
                bank->deleteTextures();
                releaseBank(*bank);
            }
        forgetTextureAtlas();
        textureAtlasEnabled = 1;
        atlasTextures = 0;
        smoothTextures = 1;
        RecordingTest::TearDown();
    }

    // Reads both banks while gathering, as the game loads its play banks.
    void gatherBoth()
    {
        beginTextureAtlas();
        atlasTextures = 1;
        readBank(bankA, a, "a.idb");
        readBank(bankB, b, "b.idb");
        atlasTextures = 0;
        finishTextureAtlas();
    }

    t_sprite sprite(t_idb& bank, int image)
    {
        t_sprite s;
        s.reset();
        s.setImage(&bank, image);
        return s;
    }

    std::vector<uint8_t> bankA, bankB;
    t_idb a{}, b{};
};

TEST_F(Atlas, TwoBanksShareOnePageAndDrawInOneCall)
{
    gatherBoth();
    ASSERT_EQ(glRecording.uploads, 1);
    ASSERT_EQ(atlasPageCount(), 1);
    const t_texture& ta = a.textures.list[0];
    const t_texture& tb = b.textures.list[0];
    EXPECT_TRUE(ta.inAtlas && tb.inAtlas);
    EXPECT_EQ(ta.glName, tb.glName);
    EXPECT_TRUE(isAtlasPage(ta.glName));
    EXPECT_EQ(atlasPageBytes(), long(uploads[0].width) * uploads[0].height * 4);
    resetGlRecording();

    t_sprite s1 = sprite(a, 1), s2 = sprite(b, 1), s3 = sprite(a, 3);
    putSprite(s1);
    putSprite(s2);
    putSprite(s3);
    drawSpriteBatch(SPRITE_KEEP_TEXTURE);
    ASSERT_EQ(glRecording.draws, 1);
    EXPECT_EQ(glRecording.binds, 1);
    EXPECT_EQ(glRecording.drawLog[0].texture, ta.glName);
    EXPECT_EQ(glRecording.drawLog[0].vertices, 12);

    // Each quad's corners land on its image's texels inside the page.
    const Upload& page = uploads[0];
    const t_img* images[3] = {&a.images.list[1], &b.images.list[1], &a.images.list[3]};
    for (int q = 0; q < 3; q++) {
        const t_img& im = *images[q];
        const float* uv = glRecording.uv + q * 8;
        EXPECT_FLOAT_EQ(uv[0] * float(page.width), float(im.texture->pageX + im.left)) << "quad " << q;
        EXPECT_FLOAT_EQ(uv[1] * float(page.height), float(im.texture->pageY + im.top)) << "quad " << q;
        EXPECT_FLOAT_EQ(uv[4] * float(page.width), float(im.texture->pageX + im.right)) << "quad " << q;
        EXPECT_FLOAT_EQ(uv[5] * float(page.height), float(im.texture->pageY + im.bottom)) << "quad " << q;
    }
}

TEST_F(Atlas, EveryTextureSitsInItsWrappedBorder)
{
    gatherBoth();
    ASSERT_EQ(uploads.size(), 1u);
    const Upload& page = uploads[0];
    ASSERT_EQ(page.bytesPerPixel, 4);
    for (const t_texture* t : {&a.textures.list[0], &b.textures.list[0]}) {
        ASSERT_TRUE(t->pixels); // kept by readBank
        for (int y = -1; y <= t->height; y++)
            for (int x = -1; x <= t->width; x++) {
                const int sx = (x + t->width) % t->width, sy = (y + t->height) % t->height;
                const unsigned char* want = t->pixels + (size_t(sy) * size_t(t->width) + size_t(sx)) * 4;
                const unsigned char* got =
                    page.pixels.data() + (size_t(t->pageY + y) * size_t(page.width) + size_t(t->pageX + x)) * 4;
                ASSERT_EQ(std::memcmp(want, got, 4), 0) << "texel " << x << "," << y << " of " << t->width << "x" << t->height;
            }
    }
}

TEST_F(Atlas, EditedTextureIsUploadedIntoItsPlaceAndReleasedPagesAreDeleted)
{
    gatherBoth();
    t_texture& ta = a.textures.list[0];
    const unsigned page = ta.glName;
    resetGlRecording();
    ta.pixels[0] = 7;
    ASSERT_EQ(ta.upload(1, ta.glName), 1);
    EXPECT_EQ(glRecording.uploads, 0);
    EXPECT_EQ(glRecording.subUploads, 1);
    EXPECT_EQ(ta.glName, page);
    EXPECT_TRUE(ta.inAtlas);

    a.deleteTextures();
    EXPECT_EQ(glRecording.deletes, 0); // the page still holds the other bank
    EXPECT_TRUE(ownsAtlasPlace(b.textures.list[0]));
    b.deleteTextures();
    EXPECT_EQ(glRecording.deletes, 1);
    EXPECT_EQ(glRecording.lastDeleted, page);
    EXPECT_EQ(atlasPageCount(), 0);
    releaseBank(a);
    releaseBank(b);
}

TEST_F(Atlas, ReloadedBankTakesThePlaceItsOldTexturesLeft)
{
    gatherBoth();
    const unsigned page = a.textures.list[0].glName;
    const int x = a.textures.list[0].pageX, y = a.textures.list[0].pageY;
    a.deleteTextures();
    releaseBank(a);
    resetGlRecording();
    readBank(bankA, a, "a.idb"); // not gathering: a free place of its size is taken
    EXPECT_EQ(glRecording.uploads, 0);
    EXPECT_EQ(glRecording.subUploads, 1);
    EXPECT_EQ(a.textures.list[0].glName, page);
    EXPECT_EQ(a.textures.list[0].pageX, x);
    EXPECT_EQ(a.textures.list[0].pageY, y);
}

TEST_F(Atlas, TexturesStayApartWhenTheLimitIsTooSmallOrTheAtlasIsOff)
{
    struct Case {
        const char* name;
        int limit;
        int enabled;
    };
    const Case cases[] = {{"GL limit below a useful page", atlasMinimumLimit - 1, 1}, {"atlas switched off", 4096, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetGlRecording();
        glRecording.maxTextureSize = c.limit;
        textureAtlasEnabled = c.enabled;
        gatherBoth();
        EXPECT_EQ(glRecording.uploads, 2);
        EXPECT_EQ(atlasPageCount(), 0);
        EXPECT_FALSE(a.textures.list[0].inAtlas);
        EXPECT_NE(a.textures.list[0].glName, b.textures.list[0].glName);
        t_sprite s1 = sprite(a, 1), s2 = sprite(b, 1);
        putSprite(s1);
        putSprite(s2);
        drawSpriteBatch(SPRITE_KEEP_TEXTURE);
        EXPECT_EQ(glRecording.draws, 2);
        // The coordinates are the texture's own.
        EXPECT_FLOAT_EQ(glRecording.uv[0], b.images.list[1].uLeft);
        EXPECT_FLOAT_EQ(glRecording.uv[5], b.images.list[1].vBottom);
        a.deleteTextures();
        b.deleteTextures();
        releaseBank(a);
        releaseBank(b);
    }
}

TEST_F(Atlas, SmoothTexturesAreNotGathered)
{
    smoothTextures = 1;
    gatherBoth();
    EXPECT_EQ(glRecording.uploads, 2);
    EXPECT_EQ(atlasPageCount(), 0);
}

} // namespace
