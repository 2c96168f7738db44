/*
 * Records every sprite drawn in a frame and packs the list into a byte stream another player's
 * game can draw. drawSprite doubles the logical position, submits the sprite and stores the copy;
 * encode turns each stored sprite into a variable-length record, drops those the receiver could
 * not see and prefixes a two-byte count; decode and decodeAndDraw read the count and records back.
 * A record's bank index is looked up in the receiving game's own idbs table, filled by
 * registerIdb.
 */
#include "game/core/sprite_recorder.h"

#include "engine/files/file.h"
#include "engine/memory/fatal.h"
#include "engine/render/image_bank.h"
#include "engine/render/sprite_batch.h"
#include "game/core/stream_cover.h"

#include <cmath>
#include <cstdint>
#include <cstring>

t_spriteRecorder spriteRecorder;

namespace {

// Truncates toward zero after clamping, and NaN gives 0: 2.7 gives 2 and -2.7 gives -2.
int truncateTo(float v, int low, int high)
{
    if (!(v == v))
        return 0;
    if (v <= float(low))
        return low;
    if (v >= float(high))
        return high;
    return int(v);
}

struct StreamRecord {
    // Twenty bytes hold the longest record: 5 for a 0xFE head, 4 for the position, 1 for the
    // flags, 2 for a scale, 1 for the anchors, 3 for a colour and 4 for a rotation.
    unsigned char bytes[20];
    int length = 0;

    void put8(int v) { bytes[length++] = uint8_t(v); }
    void put16(int v)
    {
        put8(v & 0xFF);
        put8((v >> 8) & 0xFF);
    }
    void putFloat(float f)
    {
        // The float's bits go out low byte first, the order f32 puts them back together.
        uint32_t u;
        std::memcpy(&u, &f, 4);
        put16(int(u & 0xFFFF));
        put16(int(u >> 16));
    }
};

// Reading past the end gives zero bytes, so a short stream decodes to zero-filled records.
struct StreamReader {
    const unsigned char* data;
    int size;
    int pos = 0;

    // pos still advances past the end, which is how recordStartsInside notices a cut stream.
    int u8() { return pos < size ? data[pos++] : (pos++, 0); }
    int s8() { return int8_t(uint8_t(u8())); }
    int s16()
    {
        int lo = u8();
        return int16_t(uint16_t(lo | (u8() << 8)));
    }
    float f32()
    {
        uint32_t u = uint32_t(u8());
        u |= uint32_t(u8()) << 8;
        u |= uint32_t(u8()) << 16;
        u |= uint32_t(u8()) << 24;
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
};

void encodeRecord(const t_spriteRecorder& rec, const t_sprite& s, StreamRecord& out)
{
    const int bankIndex = s.bank ? rec.indexOf(s.bank) : -1;
    const t_img* img = s.imgChosen;
    // An image is named only when it lies inside a registered bank's list; anything else is sent
    // as a plain rectangle of the base size, in 3 bytes up to 255 pixels a side and 5 bytes above.
    if (bankIndex >= 0 && img && img >= s.bank->images.list &&
        img < s.bank->images.list + s.bank->images.count) {
        out.put8(bankIndex);
        out.put16(int(img - s.bank->images.list));
    } else {
        const int w = truncateTo(s.baseWidth, 0, 65535), h = truncateTo(s.baseHeight, 0, 65535);
        if (w <= 255 && h <= 255) {
            out.put8(0xFF);
            out.put8(w);
            out.put8(h);
        } else {
            out.put8(0xFE);
            out.put16(w);
            out.put16(h);
        }
    }
    out.put16(truncateTo(s.x, -32768, 32767));
    out.put16(truncateTo(s.y, -32768, 32767));

    int flags = 0;
    if (s.flipX)
        flags |= STREAM_FLIP_X;
    if (s.flipY)
        flags |= STREAM_FLIP_Y;
    // Tenths reach 100 at most, so scales above 10 go as whole numbers: 1.5 is sent as 15 tenths,
    // 12 as 12.
    if (s.scaleX > 10 || s.scaleY > 10)
        flags |= STREAM_LARGE_SCALE;
    else if (s.scaleX != 1 || s.scaleY != 1)
        flags |= STREAM_SCALE;
    if (s.alignX || s.alignY)
        flags |= STREAM_ANCHORS;
    // Only the first corner's colour is sent; exact black and exact white need no colour bytes.
    const float r = s.color[0][0], g = s.color[0][1], b = s.color[0][2];
    if (r == 0 && g == 0 && b == 0)
        flags |= STREAM_BLACK;
    else if (!(r == 1 && g == 1 && b == 1))
        flags |= STREAM_COLOUR;
    if (s.angle != 0)
        flags |= STREAM_ROTATION;
    out.put8(flags);

    if (flags & STREAM_SCALE) {
        out.put8(truncateTo(s.scaleX * 10, -128, 127));
        out.put8(truncateTo(s.scaleY * 10, -128, 127));
    }
    if (flags & STREAM_LARGE_SCALE) {
        out.put8(truncateTo(s.scaleX, -128, 127));
        out.put8(truncateTo(s.scaleY, -128, 127));
    }
    if (flags & STREAM_ANCHORS)
        out.put8(((s.alignY & 15) << 4) | (s.alignX & 15));
    if (flags & STREAM_COLOUR) {
        out.put8(truncateTo(r * 255, 0, 255));
        out.put8(truncateTo(g * 255, 0, 255));
        out.put8(truncateTo(b * 255, 0, 255));
    }
    if (flags & STREAM_ROTATION)
        out.putFloat(s.angle);
}

// The count comes from another player's game: only records that start inside the bytes received
// are decoded (a cut last one is completed with zeros), and never more than a frame records.
bool recordStartsInside(const StreamReader& in) { return in.pos < in.size; }

void decodeRecord(const t_spriteRecorder& rec, StreamReader& in, t_sprite& s)
{
    s.reset();
    // Read signed so that 0xFF and 0xFE come out as -1 and -2; encoded bank indices stay below 64.
    const int head = in.s8();
    if (head == -1) {
        int w = in.u8();
        s.setSize(float(w), float(in.u8()));
    } else if (head == -2) {
        int w = in.s16();
        s.setSize(float(w), float(in.s16()));
    } else {
        const int image = in.s16();
        t_idb* bank = head >= 0 && head < rec.idbCount ? rec.idbs[head] : nullptr;
        if (bank && image >= 0 && image < bank->images.count)
            s.setImage(bank, image);
        else
            s.setSize(1, 1);
    }
    int x = in.s16();
    s.setPosition(float(x), float(in.s16()));
    const int flags = in.u8();
    s.setFlipX(flags & STREAM_FLIP_X);
    s.setFlipY(flags & STREAM_FLIP_Y);
    if (flags & STREAM_SCALE) {
        int sx = in.s8();
        s.setScales(float(sx) / 10, float(in.s8()) / 10);
    }
    if (flags & STREAM_LARGE_SCALE) {
        int sx = in.s8();
        s.setScales(float(sx), float(in.s8()));
    }
    if (flags & STREAM_ANCHORS) {
        const int a = in.u8();
        s.setAlignX(a & 15);
        s.setAlignY(a >> 4);
    }
    if (flags & STREAM_COLOUR) {
        unsigned rgb = unsigned(in.u8()) << 16;
        rgb |= unsigned(in.u8()) << 8;
        s.setColor(rgb | unsigned(in.u8()));
    }
    // Checked after the colour bytes, so black wins if both flags arrive.
    if (flags & STREAM_BLACK)
        s.setColor(0);
    if (flags & STREAM_ROTATION) {
        const float angle = in.f32();
        // A non-finite angle from the stream is drawn unrotated.
        s.setAngle(std::isfinite(angle) ? angle : 0);
    }
}

// Scratch of encode, kept between frames so that encoding allocates nothing.
StreamRecord encodedRecords[RECORDER_MAX_SPRITES];
bool recordHidden[RECORDER_MAX_SPRITES];
t_streamCover streamCover;

// A record as the receiving game decodes and places it.
void decodeForCover(const t_spriteRecorder& rec, const StreamRecord& record, t_sprite& out)
{
    StreamReader in{record.bytes, record.length};
    // encode decodes its own record, so the cover test sees the rounded values the receiver will
    // use rather than the recorder's floats.
    decodeRecord(rec, in, out);
    out.updateQuad();
}

} // namespace

void t_spriteRecorder::clearIdbs() { idbCount = 0; }

int t_spriteRecorder::indexOf(const t_idb* bank) const
{
    for (int i = 0; i < idbCount; i++)
        if (idbs[i] == bank)
            return i;
    return -1;
}

int t_spriteRecorder::registerIdb(t_idb* bank)
{
    // A bank registered twice keeps its first index.
    const int known = indexOf(bank);
    if (known >= 0)
        return known;
    if (idbCount >= RECORDER_MAX_IDBS)
        fatalError("record: too many IDB");
    idbs[idbCount] = bank;
    return idbCount++;
}

void t_spriteRecorder::clear()
{
    spriteCount = 0;
    // Clearing also ends a suspension.
    suspended = 0;
}

void t_spriteRecorder::suspend() { suspended = 1; }
void t_spriteRecorder::resume() { suspended = 0; }

void t_spriteRecorder::record(const t_sprite& sprite)
{
    // Sprites past 512 in a frame are drawn but not recorded.
    if (suspended || spriteCount >= RECORDER_MAX_SPRITES)
        return;
    sprites[spriteCount++] = sprite;
}

int t_spriteRecorder::encode(unsigned char* buffer, int capacity, int everyRecord)
{
    if (!buffer || capacity < 2)
        return 0;
    // From the last record back: one the watcher would not see (outside the drawing space, or
    // under opaque records drawn after it) is left out.
    streamCover.clear();
    t_sprite received;
    // Walks back from the last sprite, since only sprites drawn later can cover one; a hidden
    // record adds nothing the cover lacks, so only visible ones are added.
    for (int i = spriteCount - 1; i >= 0; i--) {
        encodedRecords[i] = StreamRecord{};
        encodeRecord(*this, sprites[i], encodedRecords[i]);
        recordHidden[i] = false;
        if (everyRecord)
            continue;
        decodeForCover(*this, encodedRecords[i], received);
        recordHidden[i] = streamCover.hides(received);
        if (!recordHidden[i])
            streamCover.add(received);
    }
    // Bytes 0 and 1 are kept for the count.
    int pos = 2;
    int written = 0;
    for (int i = 0; i < spriteCount; i++) {
        // Output stops when fewer than 16 bytes are free, and a longer record that does not fit
        // also stops it, so later records are dropped and the count holds only those written.
        if (capacity - pos < 16)
            break;
        if (recordHidden[i])
            continue;
        const StreamRecord& record = encodedRecords[i];
        if (record.length > capacity - pos)
            break;
        std::memcpy(buffer + pos, record.bytes, size_t(record.length));
        pos += record.length;
        written++;
    }
    buffer[0] = uint8_t(written & 0xFF);
    buffer[1] = uint8_t(written >> 8);
    return pos;
}

int t_spriteRecorder::decode(const unsigned char* buffer, int length, t_sprite* out, int maxSprites)
{
    if (!buffer || length <= 0)
        return 0;
    StreamReader in{buffer, length};
    // A count above 32767 reads as negative and decodes nothing.
    const int count = in.s16();
    int n = 0;
    for (int i = 0; i < count && n < maxSprites && recordStartsInside(in); i++)
        decodeRecord(*this, in, out[n++]);
    return n;
}

void t_spriteRecorder::decodeAndDraw(const unsigned char* buffer, int length)
{
    if (!buffer || length <= 0)
        return;
    StreamReader in{buffer, length};
    const int count = in.s16();
    t_sprite s;
    for (int i = 0; i < count && i < RECORDER_MAX_SPRITES && recordStartsInside(in); i++) {
        decodeRecord(*this, in, s);
        putSprite(s);
    }
}

void drawSprite(const t_sprite& sprite, int noRecord)
{
    t_sprite copy = sprite;
    // The copy is in drawing space: logical (100, 50) is submitted and recorded at (200, 100).
    copy.setPosition(sprite.x * 2, sprite.y * 2);
    putSprite(copy);
    if (!noRecord)
        spriteRecorder.record(copy);
}
