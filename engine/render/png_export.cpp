/*
 * Writes a texture with 4 bytes per pixel as a PNG file made of the signature, IHDR, one IDAT
 * holding the deflated rows, and IEND. Each chunk is built in one scratch buffer that the helpers
 * share through file-level state. pngBeginChunk rewinds the cursor and stores the type, the put
 * functions append big-endian data, and pngEndChunk writes the length and then type, data and CRC.
 * exportPNG allocates the scratch before the first chunk and frees it on every later return.
 */
#include "engine/render/png_export.h"

#include "engine/files/file.h"
#include "engine/memory/memory.h"
#include "engine/render/image_bank.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Deflate input is fed, and its output drained, in windows of at most this many bytes.
constexpr int deflatePiece = 8192;

// Main thread only, live during one export.
unsigned char* scratch;
long long scratchSize;
long long cursor;

void putBytes(const unsigned char* bytes, long long n)
{
    // The scratch is sized for the largest chunk of this export; nothing is written past it.
    if (cursor + n > scratchSize)
        return;
    std::memcpy(scratch + cursor, bytes, size_t(n));
    cursor += n;
}

void releaseBuffers(unsigned char* compressed)
{
    memFree(scratch, 0);
    memFree(compressed, 0);
    scratch = nullptr;
    scratchSize = cursor = 0;
}

} // namespace

void writeU32BE(unsigned value, tv_file& file)
{
    unsigned char b[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    file.write(b, 4);
}

void pngBeginChunk(const char* type)
{
    cursor = 0;
    putBytes(reinterpret_cast<const unsigned char*>(type), 4);
}

void pngPutByte(unsigned char byte) { putBytes(&byte, 1); }

void pngPutU32(unsigned value)
{
    unsigned char b[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    putBytes(b, 4);
}

void pngEndChunk(tv_file& file)
{
    // The length excludes the 4 type bytes and goes to the file before the buffered chunk. The CRC
    // covers type and data, and is appended so the chunk leaves in one write.
    long long dataLength = cursor - 4;
    writeU32BE(unsigned(dataLength), file);
    uLong crc = crc32(0, nullptr, 0);
    crc = crc32(crc, scratch, uInt(cursor));
    pngPutU32(unsigned(crc));
    file.write(scratch, int(cursor));
}

int t_texture::exportPNG(tv_file& file)
{
    // The writer reads 32-bit pixel words; anything else would be read past its end.
    if (bytesPerPixel != 4 || !pixels || width < 1 || height < 1)
        return 0;
    // One filter byte plus four bytes per pixel per row, which is the size with alpha. Without
    // alpha a row holds 3 bytes per pixel, so for 100 x 50 rawSize is 20050 but only 15050 bytes
    // are filled.
    const long long rowBytes = (long long)width * 4 + 1;
    const long long rawSize = rowBytes * height;
    const uLong worstCase = compressBound(uLong(rawSize));
    // Type, data and CRC of the largest chunk: the raw rows, their compressed form (which can be
    // a little longer for noise), or IHDR for the tiniest pictures.
    const long long needed = 4 + std::max({rawSize, (long long)worstCase, 13LL}) + 4;
    // memAlloc takes an int size, so a larger buffer is refused.
    if (needed > 0x7FFFFFFF)
        return 0;
    scratch = static_cast<unsigned char*>(memAlloc(int(needed), "t_texture::exportPNG: temporal chunk", 0));
    scratchSize = needed;
    cursor = 0;

    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    file.write(signature, 8);

    const bool alpha = hasAlpha();
    pngBeginChunk("IHDR");
    pngPutU32(unsigned(width));
    pngPutU32(unsigned(height));
    pngPutByte(8);
    // Bit depth 8, then colour type 6 (RGBA) when any alpha byte is nonzero, else 2 (RGB).
    // Compression, filter and interlace methods are all 0.
    pngPutByte(alpha ? 6 : 2);
    pngPutByte(0);
    pngPutByte(0);
    pngPutByte(0);
    pngEndChunk(file);

    // Raw rows after the IDAT type, filter byte 0 each.
    pngBeginChunk("IDAT");
    unsigned char* raw = scratch + 4;
    long long at = 0;
    for (int y = 0; y < height; y++) {
        raw[at++] = 0;
        const unsigned char* row = pixels + size_t(y) * size_t(width) * 4;
        for (int x = 0; x < width; x++) {
            uint32_t w;
            std::memcpy(&w, row + size_t(x) * 4, 4);
            // Bits 16-23 of each word go out first as red, then bits 8-15 as green and 0-7 as
            // blue. Bits 24-31 follow as alpha only when the picture has alpha.
            raw[at++] = uint8_t(w >> 16);
            raw[at++] = uint8_t(w >> 8);
            raw[at++] = uint8_t(w);
            if (alpha)
                raw[at++] = uint8_t(w >> 24);
        }
    }
    const long long rawLength = at;

    unsigned char* compressed =
        static_cast<unsigned char*>(memAlloc(int(worstCase), "t_texture::exportPNG: compressed", 0));
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    if (deflateInit2_(&stream, 9, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY, "1.2.1", int(sizeof stream)) != Z_OK) {
        releaseBuffers(compressed);
        return 0;
    }
    long long done = 0;
    uLong produced = 0;
    bool ok = true;
    do {
        int piece = int(std::min<long long>(rawLength - done, deflatePiece));
        bool last = done + piece >= rawLength;
        stream.next_in = raw + done;
        stream.avail_in = unsigned(piece);
        done += piece;
        int result = Z_OK;
        // Drains output while deflate fills the whole window. A zero window means the
        // compressBound buffer is full, and the loop stops there.
        do {
            unsigned space = unsigned(std::min<uLong>(worstCase - produced, deflatePiece));
            stream.next_out = compressed + produced;
            stream.avail_out = space;
            result = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            produced += space - stream.avail_out;
            if (space == 0)
                break;
        } while (stream.avail_out == 0);
        // A failure is input left unconsumed, or a last piece that did not reach Z_STREAM_END.
        if (stream.avail_in != 0 || (last && result != Z_STREAM_END))
            ok = false;
        if (last)
            break;
    } while (ok);
    deflateEnd(&stream);
    if (!ok) {
        releaseBuffers(compressed);
        return 0;
    }

    // The stream replaces the raw rows after the IDAT type.
    cursor = 4;
    putBytes(compressed, (long long)produced);
    pngEndChunk(file);

    pngBeginChunk("IEND");
    pngEndChunk(file);

    releaseBuffers(compressed);
    return 1;
}
