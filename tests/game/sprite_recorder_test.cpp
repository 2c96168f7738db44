// The display-list stream: encode -> decode gives back the same sprites within the format's
// quantisation; bank table; record limits; hostile streams.
#include "engine/memory/fatal_test_hook.h"
#include "engine/render/gl_recorder.h"
#include "engine/render/sprite_batch.h"
#include "engine/render/viewport.h"
#include "game/core/sprite_recorder.h"
#include "game_test_support.h"
#include "tests/support/recording_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The spriteRecorder is shared, so SetUp empties its bank table and sprites. Only banks[0] and
// banks[1] are registered, at indices 0 and 1, which leaves banks[2] for the unregistered-bank
// test.
class SpriteRecorderTest : public ::testing::Test {
protected:
    t_idb banks[3]{};

    void SetUp() override
    {
        recordOnPlainWindow();
        resetGlRecording();
        for (int i = 0; i < 3; i++)
            makeTestBank(banks[i], 5 + i);
        spriteRecorder.clearIdbs();
        spriteRecorder.clear();
        spriteRecorder.registerIdb(&banks[0]);
        spriteRecorder.registerIdb(&banks[1]);
    }
    void TearDown() override
    {
        // The batch is flushed before the test banks are released.
        drawSpriteBatch(SPRITE_NO_TEXTURE);
        for (auto& b : banks)
            releaseTestBank(b);
        spriteRecorder.clearIdbs();
        setGlBackend(nullptr);
        setFatalErrorHook(nullptr);
    }

    // encode returns the number of bytes it wrote, and the buffer is cut to that size; a nonzero
    // everyRecord keeps records the encoder would otherwise leave out.
    std::vector<unsigned char> encodeAll(int capacity = 16384, int everyRecord = 0)
    {
        std::vector<unsigned char> buf(size_t(capacity), 0xCC);
        int n = spriteRecorder.encode(buf.data(), capacity, everyRecord);
        buf.resize(size_t(n));
        return buf;
    }
    std::vector<t_sprite> decodeAll(const std::vector<unsigned char>& buf)
    {
        // decode writes at most RECORDER_MAX_SPRITES sprites and returns how many it wrote.
        std::vector<t_sprite> out(RECORDER_MAX_SPRITES);
        out.resize(size_t(spriteRecorder.decode(buf.data(), int(buf.size()), out.data(), RECORDER_MAX_SPRITES)));
        return out;
    }
    t_sprite plain()
    {
        t_sprite s;
        s.reset();
        return s;
    }
};

TEST_F(SpriteRecorderTest, RoundTripKeepsWhatTheStreamCarries)
{
    // bytes is the expected record size after the two-byte count. scaleX and scaleY are the values
    // expected after decoding, which differ from those set where the format quantises them: 0.25
    // comes back as 0.2.
    struct Case {
        const char* what;
        void (*fill)(t_sprite&, t_idb*);
        int bytes;
        float scaleX, scaleY;
    } cases[] = {
        {"plain image", [](t_sprite& s, t_idb* b) { s.setImage(&b[1], 3); s.setPosition(10, 20); }, 8, 1, 1},
        {"scale 2.5", [](t_sprite& s, t_idb* b) { s.setImage(&b[0], 1); s.setScale(2.5f); }, 10, 2.5f, 2.5f},
        {"scale 0.25", [](t_sprite& s, t_idb* b) { s.setImage(&b[0], 1); s.setScales(0.25f, 1); }, 10, 0.2f, 1},
        {"scale 16", [](t_sprite& s, t_idb* b) { s.setImage(&b[0], 0); s.setScales(16, 3); }, 10, 16, 3},
        {"rectangle 300x10", [](t_sprite& s, t_idb*) { s.setSize(300, 10); s.setColor(0x102030); }, 13, 1, 1},
        {"rectangle 40x2 black", [](t_sprite& s, t_idb*) { s.setSize(40, 2); s.setColor(0); }, 8, 1, 1},
        {"negative position flipped", [](t_sprite& s, t_idb* b) {
             s.setImage(&b[1], 0); s.setPosition(-300.7f, -5); s.setFlipX(1); s.setFlipY(1); }, 8, 1, 1},
        {"anchors and rotation", [](t_sprite& s, t_idb* b) {
             s.setImage(&b[1], 2); s.setAlignX(2); s.setAlignY(1); s.setAngle(-33.5f); }, 13, 1, 1},
        {"everything", [](t_sprite& s, t_idb* b) {
             s.setImage(&b[0], 4); s.setScales(3, 0.5f); s.setAlign(2); s.setColor(0xFF8000);
             s.setAngle(90); s.setPosition(511, 383); }, 18, 3, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t_sprite s = plain();
        c.fill(s, banks);
        spriteRecorder.clear();
        spriteRecorder.record(s);
        // everyRecord is 1 here, so a sprite outside the drawing space, such as the one at -300.7,
        // is still encoded.
        auto buf = encodeAll(16384, 1);  // some lie outside the drawing space
        EXPECT_EQ(int(buf.size()), 2 + c.bytes);
        auto back = decodeAll(buf);
        ASSERT_EQ(back.size(), 1u);
        const t_sprite& d = back[0];
        EXPECT_EQ(d.bank, s.bank);
        EXPECT_EQ(d.imgChosen, s.imgChosen);
        // Only a rectangle, with no bank, carries its own size, truncated like the position.
        if (!s.bank) {
            EXPECT_EQ(d.baseWidth, std::trunc(s.baseWidth));
            EXPECT_EQ(d.baseHeight, std::trunc(s.baseHeight));
        }
        // Positions come back truncated toward zero: -300.7 becomes -300.
        EXPECT_EQ(d.x, std::trunc(s.x));
        EXPECT_EQ(d.y, std::trunc(s.y));
        EXPECT_EQ(d.flipX, s.flipX);
        EXPECT_EQ(d.flipY, s.flipY);
        EXPECT_FLOAT_EQ(d.scaleX, c.scaleX);
        EXPECT_FLOAT_EQ(d.scaleY, c.scaleY);
        EXPECT_EQ(d.alignX, s.alignX);
        EXPECT_EQ(d.alignY, s.alignY);
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(d.color[0][k], s.color[0][k], 1.0 / 255) << k;
        EXPECT_FLOAT_EQ(d.angle, s.angle);
    }
}

// Records the watcher would not see are left out: those outside the drawing space and those under
// records drawn after them that the receiver draws opaque. What counts as opaque is decided by what
// the receiving game draws: rectangles always (the stream carries no transparency), images only when
// every texel is opaque, nearest-filtered, and of a bank that keeps no pixels (never edited).
TEST_F(SpriteRecorderTest, RecordsTheWatcherCannotSeeAreLeftOut)
{
    // bankOf builds a bank from manifest text, writes it out as bank bytes and reads it back with
    // the given keep flag. smoothTextures is set only around the read, so only that bank gets
    // smooth filtering.
    auto bankOf = [](const char* manifest, int keep, int smooth, t_idb& bank) {
        std::vector<uint8_t> bytes = writeIdb(layOutBank(parseManifest(manifest, "test.bank", "")));
        tv_file file;
        file.openForRead(bytes.data(), int(bytes.size()));
        smoothTextures = smooth;
        bank.read(file, "cover.idb", keep);
        smoothTextures = 0;
        file.close();
    };
    // 0: opaque 16 x 16; 1: the same with one see-through texel; 2: opaque, pixels kept;
    // 3: opaque, smooth.
    t_idb cover[4]{};
    bankOf("fill 16 16 FFFFFF\n", 0, 0, cover[0]);
    bankOf("palette . 00000000\npalette # FFFFFF\nart 4 4\n####\n####\n##.#\n####\n", 0, 0, cover[1]);
    bankOf("fill 16 16 FFFFFF\n", 1, 0, cover[2]);
    bankOf("fill 16 16 FFFFFF\n", 0, 1, cover[3]);
    for (t_idb& b : cover)
        spriteRecorder.registerIdb(&b);
    // These checks confirm the manifests made the first bank's image opaque and the bank with one
    // clear texel not opaque.
    ASSERT_EQ(cover[0].images.list[0].opaque, 1);
    ASSERT_EQ(cover[1].images.list[0].opaque, 0);

    struct Put {
        int bank;  // -1: a rectangle of w x h
        float x, y, w, h;
        float scale;
        float angle;
    };
    // A bank of -1 gives a w x h rectangle; otherwise image 0 of that cover bank is used, with
    // setScale applied only when the scale differs from 1.
    auto sprite = [&](const Put& p) {
        t_sprite s = plain();
        if (p.bank >= 0)
            s.setImage(&cover[p.bank], 0);
        else
            s.setSize(p.w, p.h);
        s.setPosition(p.x, p.y);
        if (p.scale != 1)
            s.setScale(p.scale);
        s.setAngle(p.angle);
        return s;
    };
    const Put small{-1, 100, 100, 8, 8, 1, 0};  // the record under test, always drawn first
    struct Case {
        const char* what;
        std::vector<Put> later;
        bool firstKept;
    } cases[] = {
        {"alone", {}, true},
        {"under a rectangle", {{-1, 96, 96, 20, 20, 1, 0}}, false},
        {"under a rectangle that is exactly as large", {{-1, 100, 100, 8, 8, 1, 0}}, false},
        {"under a rectangle one pixel short", {{-1, 100, 100, 8, 7, 1, 0}}, true},
        {"under two rectangles together", {{-1, 100, 90, 8, 14, 1, 0}, {-1, 90, 104, 30, 4, 1, 0}}, false},
        {"under a rectangle with a gap", {{-1, 100, 90, 8, 13, 1, 0}, {-1, 90, 104, 30, 4, 1, 0}}, true},
        {"under an opaque image", {{0, 96, 96, 0, 0, 1, 0}}, false},
        {"under an opaque image scaled up", {{0, 90, 90, 0, 0, 2, 0}}, false},
        {"under an image with a see-through texel", {{1, 96, 96, 0, 0, 4, 0}}, true},
        {"under an image whose pixels are kept", {{2, 96, 96, 0, 0, 1, 0}}, true},
        {"under a smooth image", {{3, 96, 96, 0, 0, 1, 0}}, true},
        {"under a rotated rectangle", {{-1, 90, 90, 30, 30, 1, 45}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case runs twice: with everyRecord set, the covered record must come back as well.
        for (int everyRecord : {0, 1}) {
            spriteRecorder.clear();
            spriteRecorder.record(sprite(small));
            for (const Put& p : c.later)
                spriteRecorder.record(sprite(p));
            auto back = decodeAll(encodeAll(16384, everyRecord));
            // The rectangle that is 8 x 7 leaves the bottom row of the 8 x 8 record visible, so
            // that record is kept; the 45-degree rectangle does not count as covering.
            ASSERT_EQ(back.size(), c.later.size() + (c.firstKept || everyRecord ? 1 : 0)) << everyRecord;
            // When the first record is dropped, the first decoded sprite is the first later one,
            // so its x is expected instead.
            EXPECT_EQ(back[0].x, c.firstKept || everyRecord ? 100 : c.later[0].x);
        }
    }

    // Outside the drawing space, wholly or with no area: left out with nothing covering them.
    struct Outside {
        // A rectangle at x 512 starts on the right edge and is dropped, while one at 505 still
        // reaches in; at -8, width 8 ends exactly at 0 and is dropped, while -7 keeps one column.
        // For the 16-wide image, -16 is out and -12 is in.
        Put put;
        bool kept;
    } outside[] = {
        {{-1, 512, 10, 8, 8, 1, 0}, false},
        {{-1, 505, 10, 8, 8, 1, 0}, true},
        {{-1, -8, 10, 8, 8, 1, 0}, false},
        {{-1, -7, 10, 8, 8, 1, 0}, true},
        {{-1, 10, 384, 8, 8, 1, 0}, false},
        {{-1, 10, -30, 8, 8, 1, 0}, false},
        {{-1, 10, 10, 0, 8, 1, 0}, false},
        {{0, 600, 600, 0, 0, 1, 0}, false},
        {{0, -20, 200, 0, 0, 1, 0}, false},
        {{0, -12, 200, 0, 0, 1, 0}, true},
        {{0, -16, 200, 0, 0, 1, 0}, false},
        {{0, -16, 200, 0, 0, 1, 30}, true},  // turned, a corner reaches in
    };
    for (const Outside& o : outside) {
        SCOPED_TRACE(testing::Message() << o.put.x << "," << o.put.y << " angle " << o.put.angle);
        spriteRecorder.clear();
        spriteRecorder.record(sprite(o.put));
        EXPECT_EQ(decodeAll(encodeAll()).size(), o.kept ? 1u : 0u);
    }

    // A covered record in the middle: the count and the records after it stay right.
    spriteRecorder.clear();
    // The image drawn last at 96,96 covers the small record, so of the four records only three are
    // written.
    spriteRecorder.record(sprite({-1, 300, 10, 8, 8, 1, 0}));
    spriteRecorder.record(sprite(small));
    spriteRecorder.record(sprite({-1, 300, 300, 8, 8, 1, 0}));
    spriteRecorder.record(sprite({0, 96, 96, 0, 0, 1, 0}));
    auto buf = encodeAll();
    // The count is a little-endian 16-bit number at the start of the stream.
    EXPECT_EQ(buf[0] | (buf[1] << 8), 3);
    EXPECT_EQ(int(buf.size()), 2 + 3 * 8);
    auto back = decodeAll(buf);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].y, 10);
    EXPECT_EQ(back[1].y, 300);
    // The decoder turns the bank index back into the registered bank's address.
    EXPECT_EQ(back[2].bank, &cover[0]);

    // The cover banks are released here, because TearDown releases only the fixture's own banks.
    spriteRecorder.clear();
    for (t_idb& b : cover)
        releaseTestBank(b);
}

TEST_F(SpriteRecorderTest, UnregisteredBankTravelsAsARectangle)
{
    t_sprite s = plain();
    s.setImage(&banks[2], 1);
    spriteRecorder.record(s);
    auto buf = encodeAll();
    // The record's first byte is 0xFF, the rectangle head, and the sprite decodes with no bank.
    EXPECT_EQ(buf[2], 0xFF);
    auto back = decodeAll(buf);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].bank, nullptr);
}

TEST_F(SpriteRecorderTest, HostileHeadsDrawOnePixelRectangles)
{
    // Bank 40 of 2 registered; bank 1 with image 99 of 6; a negative bank number.
    Bytes b;
    // Count 3, then three records; each is a bank byte, a two-byte image number, a two-byte x (5),
    // a two-byte y and a flag byte.
    b.u8(3).u8(0);
    b.u8(40).u8(0).u8(0).u8(5).u8(0).u8(6).u8(0).u8(0);
    b.u8(1).u8(99).u8(0).u8(5).u8(0).u8(6).u8(0).u8(0);
    b.u8(0x80).u8(1).u8(0).u8(5).u8(0).u8(6).u8(0).u8(0);
    std::vector<unsigned char> buf(b.b.begin(), b.b.end());
    auto back = decodeAll(buf);
    ASSERT_EQ(back.size(), 3u);
    for (const t_sprite& d : back) {
        // Each unusable head decodes as a 1 x 1 rectangle at the record's position.
        EXPECT_EQ(d.bank, nullptr);
        EXPECT_EQ(d.baseWidth, 1);
        EXPECT_EQ(d.baseHeight, 1);
        EXPECT_EQ(d.x, 5);
    }
}

TEST_F(SpriteRecorderTest, ShortAndEmptyStreams)
{
    // A count of 4 with one half record: that record is completed from zeros; the three that
    // would start past the end are not there at all.
    std::vector<unsigned char> buf = {4, 0, 1, 2};
    auto back = decodeAll(buf);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].bank, &banks[1]);
    EXPECT_EQ(back[0].imgChosen, banks[1].getImg(2));
    EXPECT_EQ(back[0].x, 0);

    // A zero count and 0xFFFF with no records both leave nothing drawn.
    for (auto stream : {std::vector<unsigned char>{0, 0}, std::vector<unsigned char>{0xFF, 0xFF}}) {
        resetGlRecording();
        spriteRecorder.decodeAndDraw(stream.data(), int(stream.size()));
        drawSpriteBatch(SPRITE_NO_TEXTURE);
        EXPECT_EQ(glRecording.draws, 0);
    }
    // A null stream with a nonzero length is expected to return without drawing.
    spriteRecorder.decodeAndDraw(nullptr, 10);
}

TEST_F(SpriteRecorderTest, TheCountIsBoundedByTheBytesPresent)
{
    // One plain 8-byte record: rectangle head, position, flags.
    const std::vector<unsigned char> record = {0xFF, 4, 4, 10, 0, 20, 0, 0};
    struct Case {
        int count;
        int records;  // whole records present
        size_t drawn;
    } cases[] = {
        {32767, 0, 0},  // two bytes that claim the largest count
        {32767, 1, 1},
        {3, 2, 2},
        {2, 3, 2},      // the count still limits
        {-5, 2, 0},
        {32767, 600, RECORDER_MAX_SPRITES},  // never more than a frame holds
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> buf = {(unsigned char)(c.count & 255), (unsigned char)((c.count >> 8) & 255)};
        for (int i = 0; i < c.records; i++)
            buf.insert(buf.end(), record.begin(), record.end());
        EXPECT_EQ(decodeAll(buf).size(), c.drawn) << c.count << " with " << c.records;
        resetGlRecording();
        spriteRecorder.decodeAndDraw(buf.data(), int(buf.size()));
        drawSpriteBatch(SPRITE_NO_TEXTURE);
        int quads = 0;
        // Each logged draw contributes vertices / 4 quads; only the first maxDraws entries are in
        // the log.
        for (int i = 0; i < glRecording.draws && i < GlRecording::maxDraws; i++)
            quads += glRecording.drawLog[i].vertices / 4;
        EXPECT_EQ(size_t(quads), c.drawn) << c.count << " with " << c.records << " drawn";
    }
}

TEST_F(SpriteRecorderTest, RecordingLimitsAndCount)
{
    t_sprite s = plain();
    s.setImage(&banks[0], 0);
    for (int i = 0; i < 520; i++) {
        // 64 records per row, each 8 apart; record 511 lands at x 63 * 8 = 504 and y 7 * 8 = 56.
        s.setPosition(float(i % 64 * 8), float(i / 64 * 8));  // side by side, none covering another
        spriteRecorder.record(s);
    }
    // Only 512 of the 520 calls are kept.
    EXPECT_EQ(spriteRecorder.spriteCount, 512);
    auto buf = encodeAll();
    EXPECT_EQ(buf[0] | (buf[1] << 8), 512);
    EXPECT_EQ(int(buf.size()), 2 + 512 * 8);
    EXPECT_EQ(decodeAll(buf).back().x, 511 % 64 * 8);
    EXPECT_EQ(decodeAll(buf).back().y, 511 / 64 * 8);

    // A small buffer: the count says exactly how many records follow.
    auto small = encodeAll(100);
    const int count = small[0] | (small[1] << 8);
    EXPECT_EQ(int(small.size()), 2 + 8 * count);
    // The limit is 92 bytes; with 8-byte records, that allows at most 11 records (90 bytes).
    EXPECT_LE(int(small.size()), 100 - 16 + 8);

    spriteRecorder.clear();
    // While suspended, record keeps nothing; resume lets it record again.
    spriteRecorder.suspend();
    spriteRecorder.record(s);
    EXPECT_EQ(spriteRecorder.spriteCount, 0);
    spriteRecorder.resume();
    spriteRecorder.record(s);
    EXPECT_EQ(spriteRecorder.spriteCount, 1);
}

TEST_F(SpriteRecorderTest, BankTable)
{
    // registerIdb returns the bank's index, and a bank already in the table gets its old index
    // back without a second entry.
    EXPECT_EQ(spriteRecorder.registerIdb(&banks[1]), 1);  // already known
    EXPECT_EQ(spriteRecorder.registerIdb(&banks[2]), 2);
    t_idb more[RECORDER_MAX_IDBS];
    // Indices 0 to 2 are already taken, so this fills the table to RECORDER_MAX_IDBS; the call
    // with more[0] then goes one past it.
    for (int i = 3; i < RECORDER_MAX_IDBS; i++)
        spriteRecorder.registerIdb(&more[i]);
    EXPECT_EQ(spriteRecorder.idbCount, RECORDER_MAX_IDBS);
    EXPECT_EQ(fatalTextOf([&] { spriteRecorder.registerIdb(&more[0]); }), "record: too many IDB");
}

TEST_F(SpriteRecorderTest, DrawSpriteDoublesAndRecords)
{
    t_sprite s = plain();
    s.setImage(&banks[0], 2);
    s.setPosition(12.5f, 30);
    drawSprite(s);
    drawSprite(s, 1);
    // Two draws give one record, with doubled coordinates: 12.5 becomes 25 and 30 becomes 60,
    // while both quads (8 vertices) still reach the batch.
    ASSERT_EQ(spriteRecorder.spriteCount, 1);
    EXPECT_EQ(spriteRecorder.sprites[0].x, 25);
    EXPECT_EQ(spriteRecorder.sprites[0].y, 60);
    drawSpriteBatch(SPRITE_NO_TEXTURE);
    EXPECT_EQ(glRecording.lastVertices, 8);  // both were drawn
}

} // namespace
