// Every bank of the game folder loads through the engine's reader and has the shape the game's
// code relies on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/memory/fatal_test_hook.h"
#include "engine/render/gl_backend.h"
#include "engine/render/image_bank.h"
#include "tests/content/content_paths.h"
#include "tests/content/drawn_indices.h"
#include "tools/artgen/font.h"
#include "tools/textconv/cyrillic_map.h"

namespace {

const char* kBanks[] = {"misc", "boss", "tapa", "editor", "fire", "characters", "char_selection", "leaderboard1",
                        "twitch", "comic", "comic_en", "comic_sp", "comic_fr", "comic_it", "back_center",
                        "back_pipes", "back_hexagons", "back_tetris", "back_plants", "back_panels", "back_pasillo",
                        "back_nursery", "back_wip", "back_warehouse", "back_custom"};

const char* kTilesets[] = {"back_center", "back_pipes",   "back_hexagons", "back_tetris", "back_plants",
                           "back_panels", "back_pasillo", "back_nursery",  "back_wip",    "back_warehouse"};

struct Rect {
    int x0, y0, x1, y1;
};

Rect rectOf(const t_img& im) { return {im.left, im.top, im.right, im.bottom}; }
bool sameRect(const Rect& a, const Rect& b) { return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1; }

uint32_t pixelAt(const t_texture& t, int x, int y) {
    const unsigned char* p = t.pixels + (size_t(y) * t.width + x) * size_t(t.bytesPerPixel);
    return t.bytesPerPixel == 4 ? uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]
                                : 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

int opaquePixels(const t_texture& t, int x, int y, int w, int h) {
    int n = 0;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) n += (pixelAt(t, i, j) >> 24) != 0;
    return n;
}

class GameBanks : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        installThrowingFatalHook();
        setGlBackend(&glBackendRecorder);
        previous_ = std::filesystem::current_path();
        // The game loads its banks by names relative to its folder, as here.
        std::filesystem::current_path(gameDir());
        for (const char* name : kBanks) {
            std::string file = std::string("image/") + name + ".idb";
            t_idb* bank = new t_idb{};
            ASSERT_EQ(bank->loadFile(file.c_str(), 1, 0), 1) << file;
            banks_[name] = bank;
        }
    }
    static void TearDownTestSuite() {
        for (auto& [name, bank] : banks_) {
            bank->free(1);
            delete bank;
        }
        banks_.clear();
        std::filesystem::current_path(previous_);
        setGlBackend(nullptr);
        setFatalErrorHook(nullptr);
    }
    static t_idb& bank(const std::string& name) { return *banks_.at(name); }

    static inline std::map<std::string, t_idb*> banks_;
    static inline std::filesystem::path previous_;
};

TEST_F(GameBanks, EveryImageLiesInsideItsTexture) {
    for (auto& [name, b] : banks_) {
        ASSERT_GE(b->textures.count, 1) << name;
        ASSERT_GE(b->images.count, 1) << name;
        for (int i = 0; i < b->images.count; ++i) {
            const t_img& im = b->images.list[i];
            ASSERT_GE(im.texture - b->textures.list, 0) << name << " image " << i;
            ASSERT_LT(im.texture - b->textures.list, b->textures.count) << name << " image " << i;
            EXPECT_TRUE(im.left >= 0 && im.top >= 0 && im.left < im.right && im.top < im.bottom &&
                        im.right <= im.texture->width && im.bottom <= im.texture->height)
                << name << " image " << i;
            EXPECT_FLOAT_EQ(im.uLeft, float(im.left) / float(im.texture->width)) << name << " image " << i;
            EXPECT_FLOAT_EQ(im.vBottom, float(im.bottom) / float(im.texture->height)) << name << " image " << i;
        }
    }
}

TEST_F(GameBanks, EveryIndexTheGameDrawsExists) {
    for (const DrawnIndices& d : drawnIndices()) {
        t_idb& b = bank(d.bank);
        for (int i : d.indices) EXPECT_NE(b.getImg(i), nullptr) << d.bank << " image " << i;
        for (auto [lo, hi] : d.ranges)
            for (int i = lo; i <= hi; ++i) EXPECT_NE(b.getImg(i), nullptr) << d.bank << " image " << i;
    }
    EXPECT_GE(bank("misc").images.count, 384);
}

TEST_F(GameBanks, FontGlyphsAndInterfacePiecesHaveTheirCellSizes) {
    t_idb& misc = bank("misc");
    auto size = [&](int i) {
        const t_img* im = misc.getImg(i);
        return std::pair{im->right - im->left, im->bottom - im->top};
    };
    // One glyph per 8 x 8 screen cell: 16 x 16 texels, drawn 1:1 in the doubled drawing space.
    // (Slots 29, 59, 63 and 64 hold the bar segments and the ladder rung, not glyphs.)
    for (int b = 0x20; b < 0x60; ++b)
        if (b - 32 != 29 && b - 32 != 59 && b - 32 != 63) {
            EXPECT_EQ(size(b - 32), std::pair(16, 16)) << "glyph of byte " << b;
        }
    for (int i = 329; i <= 363; ++i) EXPECT_EQ(size(i), std::pair(16, 16)) << "glyph image " << i;
    for (int i = 369; i <= 378; ++i) EXPECT_EQ(size(i), std::pair(16, 16)) << "compact letter " << i;
    // A mark above a capital: a glyph wide, a screen pixel high.
    for (int i = 379; i <= 383; ++i) EXPECT_EQ(size(i), std::pair(16, 2)) << "mark " << i;
    for (int i = 85; i <= 90; ++i) EXPECT_EQ(size(i), std::pair(16, 16)) << "box piece " << i;
    for (int i : {29, 59, 63}) EXPECT_EQ(size(i), std::pair(8, 16)) << "bar segment " << i;  // 4 px apart
    // Letters are visible, the space is empty.
    const t_img* a = misc.getImg('A' - 32);
    EXPECT_GT(opaquePixels(*a->texture, a->left, a->top, 16, 16), 20);
    const t_img* sp = misc.getImg(0);
    EXPECT_EQ(opaquePixels(*sp->texture, sp->left, sp->top, 16, 16), 0);
    for (int i = 329; i <= 363; ++i) {
        const t_img* g = misc.getImg(i);
        EXPECT_GT(opaquePixels(*g->texture, g->left, g->top, 16, 16), 10) << "glyph image " << i;
    }
}

// A picture drawn at a mob's or the hero's position covers the box the game tests for it, so what
// the player sees is what he touches. Sizes in screen pixels (two texels each).
TEST_F(GameBanks, PlayPicturesHaveTheSizeOfTheirBoxes) {
    struct Box {
        int first, last, w, h;
        const char* what;
    };
    const Box boxes[] = {
        {66, 70, 16, 16, "hero"},
        {310, 314, 16, 16, "hero in kangaroo form"},
        {72, 72, 16, 16, "block (2 x 2 solid cells)"},
        {77, 77, 16, 16, "barrel block (2 x 2 solid cells)"},
        {73, 76, 8, 8, "energy cube (dropped four to a mob, 8 apart)"},
        {91, 114, 16, 16, "room item"},
        {202, 203, 16, 16, "weapon pickup"},
        {206, 206, 16, 16, "weapon pickup"},
        {208, 208, 16, 16, "weapon pickup"},
        {210, 210, 16, 16, "weapon pickup"},
        {226, 226, 16, 16, "weapon pickup"},
        {306, 307, 16, 16, "friend box"},
        {78, 80, 16, 16, "crawler"},
        {115, 117, 16, 16, "drone"},
        {118, 119, 16, 16, "gunner"},
        {122, 122, 16, 16, "spike piston"},
        {139, 141, 16, 16, "rocket soldier"},
        {150, 151, 16, 16, "flying gunner"},
        {152, 152, 16, 16, "laser turret"},
        {158, 161, 16, 16, "hopper"},
        {191, 193, 16, 16, "flame soldier"},
        {194, 195, 16, 16, "vertical gunner"},
        {196, 197, 16, 16, "gun piston"},
        {212, 214, 16, 16, "chaser"},
        {215, 217, 16, 16, "charger"},
        {223, 225, 16, 16, "phantom"},
        {227, 229, 16, 16, "medic"},
        {235, 235, 32, 32, "turret (drawn 8 up and left of its box)"},
        {137, 138, 16, 4, "door segment (six of them 4 apart)"},
        {81, 81, 32, 32, "shop booth (drawn 16 left of its spot: the spot and the block left of it)"},
        {120, 121, 8, 8, "enemy bullet (touches by a box of 4)"},
        {319, 320, 8, 8, "blind and kangaroo bullets"},
        {148, 149, 8, 8, "hidden mine (touches by a box of 4)"},
        {198, 201, 8, 8, "boss shot (fans of rows 8 apart)"},
    };
    t_idb& misc = bank("misc");
    for (const Box& b : boxes)
        for (int i = b.first; i <= b.last; ++i) {
            const t_img* im = misc.getImg(i);
            ASSERT_NE(im, nullptr) << i;
            EXPECT_EQ(std::pair(im->right - im->left, im->bottom - im->top), std::pair(2 * b.w, 2 * b.h))
                << "misc image " << i << ", " << b.what;
        }
}

// A solid block is drawn over the whole of its solid cells: no air to stand on above it, no
// invisible wall beside it.
TEST_F(GameBanks, SolidBlocksFillTheirCells) {
    t_idb& misc = bank("misc");
    for (int i : {72, 77}) {
        const t_img* im = misc.getImg(i);
        const int w = im->right - im->left, h = im->bottom - im->top;
        const t_texture& t = *im->texture;
        EXPECT_GE(opaquePixels(t, im->left, im->top, w, h), w * h * 9 / 10) << "misc image " << i;
        EXPECT_GT(opaquePixels(t, im->left, im->top, w, 1), 0) << "top row of misc image " << i;
        EXPECT_GT(opaquePixels(t, im->left, im->bottom - 1, w, 1), 0) << "bottom row of misc image " << i;
        EXPECT_GT(opaquePixels(t, im->left, im->top, 1, h), 0) << "left column of misc image " << i;
        EXPECT_GT(opaquePixels(t, im->right - 1, im->top, 1, h), 0) << "right column of misc image " << i;
    }
}

// A capital with a mark (Й Ё É È Ô Û À Ê Â Ï) reads as a capital: its letter is the plain
// capital, but for the top texel row that parts it from the mark the game draws in the two texel
// rows above the cell; its compact letter, drawn under a line of text where the mark comes half a
// pixel lower, keeps the capitals' baseline and twelve of their fourteen texel rows, with its top
// two rows clear for the mark and the space under it. Every mark has something drawn.
TEST_F(GameBanks, MarkedCapitalsAreCapitalsWithTheirMarksClearAboveThem) {
    t_idb& misc = bank("misc");
    // A letter's strokes are light (the text colour tints them); its shadow is dark.
    auto stroke = [](const t_img* g, int x, int y) {
        const uint32_t p = pixelAt(*g->texture, g->left + x, g->top + y);
        return (p >> 24) != 0 && ((p >> 16) & 0xFF) > 0x80;
    };
    auto strokeRows = [&](const t_img* g) {
        std::pair<int, int> rows{-1, -1};
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (stroke(g, x, y)) {
                    if (rows.first < 0) rows.first = y;
                    rows.second = y;
                }
        return rows;
    };
    // Glyph images: the marked capital, its plain capital (Й's is И, the second alphabet's 'f'),
    // its compact letter.
    struct Marked {
        int letter, plain, compact;
    };
    const Marked marked[] = {{335, 334, 369}, {350, 'E' - 32, 370}, {355, 'E' - 32, 371}, {356, 'E' - 32, 372},
                             {358, 'O' - 32, 373}, {359, 'U' - 32, 374}, {360, 'A' - 32, 375}, {361, 'E' - 32, 376},
                             {362, 'A' - 32, 377}, {363, 'I' - 32, 378}};
    const int baseline = strokeRows(misc.getImg('O' - 32)).second;
    ASSERT_EQ(baseline, 13) << "the plain capitals stand on seven design rows of two texels";
    for (const Marked& m : marked) {
        SCOPED_TRACE(m.letter);
        const t_img* g = misc.getImg(m.letter);
        const t_img* plain = misc.getImg(m.plain);
        int differing = 0;
        for (int y = 1; y < 16; ++y)
            for (int x = 0; x < 16; ++x) differing += pixelAt(*g->texture, g->left + x, g->top + y) != pixelAt(*plain->texture, plain->left + x, plain->top + y);
        EXPECT_EQ(differing, 0) << "below its top texel row the letter is the plain capital";
        EXPECT_EQ(strokeRows(g).first, 1) << "a texel row of space above the letter";
        const t_img* c = misc.getImg(m.compact);
        EXPECT_EQ(strokeRows(c).first, 2) << "two texel rows over the compact letter: half the mark, and space";
        EXPECT_EQ(strokeRows(c).second, baseline) << "the compact letter on the capitals' baseline";
    }
    for (int mark = 379; mark <= 383; ++mark) {
        const t_img* g = misc.getImg(mark);
        EXPECT_GT(opaquePixels(*g->texture, g->left, g->top, 16, 2), 0) << "mark " << mark;
    }
}

// The converter and the font read one table: text byte 'a' + i must show the table's letter i.
TEST_F(GameBanks, RussianGlyphSlotsShowTheTablesLetters) {
    t_idb& misc = bank("misc");
    for (int i = 0; i < 26; ++i) {
        const t_img* im = misc.getImg(329 + i);
        artgen::Canvas expected = artgen::glyph(textconv::kCyrillicSlots[i].capital);
        int differing = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) differing += pixelAt(*im->texture, im->left + x, im->top + y) != expected.get(x, y);
        EXPECT_EQ(differing, 0) << "slot " << char('a' + i);
    }
}

TEST_F(GameBanks, HeroPictureHoldsTheFramesAtTheirCells) {
    t_idb& c = bank("characters");
    ASSERT_GE(c.textures.count, 5);
    for (int t = 0; t < 5; ++t) {
        EXPECT_EQ(c.textures.list[t].width, 256) << t;
        EXPECT_EQ(c.textures.list[t].height, 256) << t;
        EXPECT_EQ(c.textures.list[t].bytesPerPixel, 4) << t;
    }
    const t_texture* hero = &c.textures.list[4];
    // Image f shows frame f for the hero (0..11); a mob skin draws image 5 + frame.
    for (int i = 0; i < c.images.count; ++i) {
        int f = i < 12 ? i : i - 5;
        int x = 2 + 20 * (f / 12), y = 2 + 20 * (f % 12);
        const t_img& im = c.images.list[i];
        EXPECT_EQ(im.texture, hero) << "image " << i;
        EXPECT_TRUE(sameRect(rectOf(im), {x, y, x + 16, y + (f == 6 ? 5 : 16)})) << "image " << i;
    }
    for (int f = 0; f < 7; ++f) EXPECT_GT(opaquePixels(*hero, 2, 2 + 20 * f, 16, f == 6 ? 5 : 16), 8) << "hero frame " << f;
}

TEST_F(GameBanks, SelectionGridHasCellsAtTheirPlaces) {
    t_idb& s = bank("char_selection");
    const t_texture& t = s.textures.list[0];
    EXPECT_EQ(t.width, 256);
    EXPECT_EQ(t.height, 256);
    EXPECT_EQ(t.bytesPerPixel, 4);
    ASSERT_GE(s.images.count, 144);
    for (int k = 0; k < s.images.count; ++k) {
        int x = 2 + 20 * (k / 12), y = 2 + 20 * (k % 12);
        EXPECT_EQ(s.images.list[k].texture, &s.textures.list[0]) << k;
        EXPECT_TRUE(sameRect(rectOf(s.images.list[k]), {x, y, x + 16, y + 16})) << "cell " << k;
    }
    EXPECT_GT(opaquePixels(t, 2, 2, 16, 16), 30);  // the standard hero's cell
}

TEST_F(GameBanks, FireStripsAreWhereTheAnimationWritesThem) {
    t_idb& f = bank("fire");
    const t_texture& t = f.textures.list[0];
    EXPECT_EQ(t.width, 256);
    EXPECT_GE(t.height, 48);
    EXPECT_EQ(t.bytesPerPixel, 4);
    ASSERT_GE(f.images.count, 2);
    EXPECT_TRUE(sameRect(rectOf(f.images.list[0]), {0, 0, 16, 24}));
    EXPECT_TRUE(sameRect(rectOf(f.images.list[1]), {0, 24, 16, 48}));
}

TEST_F(GameBanks, TilesetsShareTheEditableLayout) {
    const int row[8] = {2, 110, 122, 38, 74, 134, 146, 158};
    const int w[8] = {32, 16, 16, 8, 32, 16, 16, 16}, h[8] = {32, 8, 8, 32, 32, 8, 8, 8};
    t_idb& custom = bank("back_custom");
    ASSERT_GE(custom.images.count, 10);
    for (int k = 0; k < 8; ++k)
        EXPECT_TRUE(sameRect(rectOf(custom.images.list[k]), {2, row[k], 2 + w[k], row[k] + h[k]})) << "kind " << k;
    for (const char* name : kTilesets) {
        t_idb& b = bank(name);
        const t_texture& t = b.textures.list[0];
        EXPECT_EQ(t.width, 256) << name;
        EXPECT_EQ(t.height, 256) << name;
        EXPECT_EQ(t.bytesPerPixel, 4) << name;
        EXPECT_GE(b.images.count, custom.images.count) << name;
        // The wall and background kinds are solid; every kind has something drawn.
        EXPECT_EQ(opaquePixels(t, 2, row[0], 32, 32), 32 * 32) << name;
        EXPECT_EQ(opaquePixels(t, 2, row[4], 32, 32), 32 * 32) << name;
        for (int k = 0; k < 8; ++k) EXPECT_GT(opaquePixels(t, 2, row[k], w[k], h[k]), 0) << name << " kind " << k;
        // Room pieces at full resolution: wall edge, floor, ceiling and corners.
        auto size = [&](int i) { const t_img& im = b.images.list[i]; return std::pair{im.right - im.left, im.bottom - im.top}; };
        if (std::string(name) != "back_pasillo") {
            EXPECT_EQ(size(0), std::pair(64, 64)) << name;
        }
        EXPECT_EQ(size(3), std::pair(32, 16)) << name;
        EXPECT_EQ(size(5), std::pair(32, 16)) << name;
        EXPECT_EQ(size(7), std::pair(16, 64)) << name;
        for (int i = 8; i < 12; ++i) EXPECT_EQ(size(i), std::pair(16, 16)) << name << " corner " << i;
    }
}

TEST_F(GameBanks, ScreensHaveTheirPictures) {
    const t_img* cover = bank("tapa").getImg(0);
    EXPECT_EQ(cover->right - cover->left, 256);
    EXPECT_EQ(cover->bottom - cover->top, 192);
    EXPECT_GE(bank("boss").images.count, 6);
    EXPECT_GE(bank("twitch").images.count, 48);
    for (const char* c : {"comic", "comic_en", "comic_sp", "comic_fr", "comic_it"}) EXPECT_GE(bank(c).images.count, 21) << c;
    // A language's caption overlays the page at the same place, so pages and captions share a width.
    EXPECT_EQ(bank("comic").getImg(1)->right - bank("comic").getImg(1)->left,
              bank("comic_fr").getImg(1)->right - bank("comic_fr").getImg(1)->left);
}

// The art generator's labels tie indices to pictures: a shifted table would show a wrong picture
// at every later index while still passing the count checks above.
TEST(MiscManifest, AnchorIndicesShowTheirPictures) {
    std::ifstream in(artDir() + "/misc.bank");
    ASSERT_TRUE(in) << artDir();
    std::map<int, std::string> labels;
    std::string line;
    while (std::getline(in, line)) {
        auto hash = line.find("# ");
        if (line.rfind("png ", 0) != 0 || hash == std::string::npos) continue;
        std::istringstream rest(line.substr(hash + 2));
        int index;
        std::string label;
        rest >> index >> label;
        labels[index] = label;
    }
    const std::map<int, std::string> anchors = {
        {0, "glyph_32"},        {4, "arrow"},          {33, "glyph_65"},      {61, "menu_cursor"},
        {64, "ladder_rung"},    {66, "hero_0"},        {71, "hero_shot"},     {85, "box_corner_tl"},
        {90, "box_edge_v"},     {91, "item_1"},        {114, "item_24"},      {126, "blast_0"},
        {143, "smoke_0"},       {222, "force_field"},  {236, "achievement_0"}, {259, "achievement_23"},
        {296, "achievement_locked"}, {309, "darkness_hole"}, {310, "kangaroo_0"}, {315, "troll_action_0"},
        {325, "troll_action_7"}, {329, "glyph_ru_a"},  {354, "glyph_ru_z"},   {363, "glyph_accent_8"},
        {364, "door_card_0"},   {368, "door_card_4"},
    };
    for (const auto& [i, label] : anchors) EXPECT_EQ(labels[i], label) << "misc image " << i;
}

}  // namespace
