/*
 * Inflates zlib streams of texture pixels read in 8192-byte pieces, either from a file or from
 * memory. inflateInto serves the file path for both inflateTexturePixels, which keeps the output,
 * and checkTextureStream, which only counts it; it returns an error message and always leaves the
 * file after the packed data. t_texture::inflate works on a buffer already in memory and ends the
 * program through failStream on any error, releasing zlib's state first. The sizes must agree
 * exactly: a stream that ends early, runs long, or inflates to other than the expected size is
 * rejected.
 */
#include "engine/render/texture_inflate.h"

#include "engine/files/file.h"
#include "engine/memory/fatal.h"
#include "engine/memory/memory.h"
#include "engine/render/image_bank.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

// inflateInit_ receives this string with the size of z_stream, and zlib checks them against its
// own build.
const char* const zlibVersionAsked = "1.2.1";
const char* const decodeNotFinished = "Decode error: finished chunk size but not finished decoding";
const char* const decodeTooLong = "Decode error: finished decoding but not finished chunk size";

// zlib keeps state on the heap: end the stream before the program is ended, so that a test's
// throwing fatal hook does not leave it behind.
[[noreturn]] void failStream(z_stream& stream, const char* text)
{
    inflateEnd(&stream);
    fatalError(text);
}

// The stream's output goes into block when one is given, else only counted; the file is left
// after the packed data either way.
const char* inflateInto(tv_file& file, int packedSize, int size, unsigned char* block)
{
    // The end is computed before any read, so every return can seek past the packed data.
    const int end = file.tell() + packedSize;
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    if (inflateInit_(&stream, zlibVersionAsked, int(sizeof stream)) != Z_OK) {
        file.seek(end);
        return "Inflate error";
    }
    unsigned char in[inflatePiece];
    // Output beyond the block (or all of it, without a block) only goes here, to be counted.
    unsigned char overflow[inflatePiece];
    // The count goes past size, so output beyond the block is still measured and an oversized
    // stream is told apart.
    long long produced = 0;
    int remaining = packedSize;
    bool ended = false;
    const char* error = nullptr;
    // Reading stops as soon as more than size bytes have come out; the rest of the stream is not
    // needed to reject it.
    while (!error && remaining > 0 && !ended && produced <= size) {
        int piece = std::min(remaining, inflatePiece);
        std::memset(in, 0, size_t(piece));
        file.read(in, piece);
        remaining -= piece;
        stream.next_in = in;
        stream.avail_in = unsigned(piece);
        do {
            const bool inBlock = produced < size;
            const unsigned space = inBlock ? unsigned(std::min<long long>(size - produced, inflatePiece)) : inflatePiece;
            // Example with size 10000 and a block: the first call offers 8192 bytes of the block,
            // the next 1808, and any output after that goes into overflow, 8192 bytes at a time.
            // Without a block everything goes into overflow.
            stream.next_out = inBlock && block ? block + produced : overflow;
            stream.avail_out = space;
            int result = inflate(&stream, Z_NO_FLUSH);
            produced += space - stream.avail_out;
            if (result == Z_STREAM_END) {
                ended = true;
                break;
            }
            // Z_BUF_ERROR only means no progress was possible with this input and space, so more
            // input is read.
            if (result != Z_OK && result != Z_BUF_ERROR) {
                error = decodeNotFinished;
                break;
            }
        } while (stream.avail_out == 0 && produced <= size);
        // A stream that ended while input remained is longer than its packed size.
        if (!error && ended && (stream.avail_in > 0 || remaining > 0))
            error = decodeTooLong;
    }
    // Input ran out before the stream's end. When produced already exceeds size, the size-mismatch
    // message is used instead.
    if (!error && !ended && produced <= size)
        error = decodeNotFinished;
    // Only an exact count of size bytes passes.
    if (!error && produced != size)
        error = "Problema al descomprimir: tama\xF1os no concuerdan";
    inflateEnd(&stream);
    file.seek(end);
    return error;
}

} // namespace

// On error the block is freed and *failure is set; on success *failure is left untouched.
unsigned char* inflateTexturePixels(tv_file& file, int packedSize, int size, const char** failure)
{
    unsigned char* block = static_cast<unsigned char*>(memAlloc(size, "buffer temporal para zlib uncompress", 1));
    if (const char* error = inflateInto(file, packedSize, size, block)) {
        memFree(block, 0);
        *failure = error;
        return nullptr;
    }
    return block;
}

const char* checkTextureStream(tv_file& file, int packedSize, int size)
{
    // A null block makes inflateInto only count the output.
    return inflateInto(file, packedSize, size, nullptr);
}

// Never returns on error; each failure frees the block and ends the program, so 1 is the only
// result.
int t_texture::inflate(const unsigned char* data, int packedSize, unsigned char** out, int* outSize)
{
    // The expected size is width × height × bytesPerPixel.
    const int size = width * height * bytesPerPixel;
    unsigned char* block = static_cast<unsigned char*>(memAlloc(size, "buffer temporal para zlib uncompress", 1));
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    if (inflateInit_(&stream, zlibVersionAsked, int(sizeof stream)) != Z_OK) {
        memFree(block, 0);
        fatalError("Inflate error");
    }
    int produced = 0;
    int offset = 0;
    bool ended = false;
    while (offset < packedSize && !ended) {
        int piece = std::min(packedSize - offset, inflatePiece);
        stream.next_in = const_cast<unsigned char*>(data + offset);
        stream.avail_in = unsigned(piece);
        offset += piece;
        do {
            // Never offer space past the block; with none left, inflate may still finish the
            // stream (end code, check value) but must not want to write.
            unsigned space = unsigned(std::min(size - produced, inflatePiece));
            stream.next_out = block + produced;
            stream.avail_out = space;
            int result = ::inflate(&stream, Z_NO_FLUSH);
            produced += int(space - stream.avail_out);
            if (result == Z_STREAM_END) {
                ended = true;
                break;
            }
            if (result != Z_OK && result != Z_BUF_ERROR) {
                memFree(block, 0);
                failStream(stream, decodeNotFinished);
            }
            // A full block with input still waiting means the stream holds more than size bytes.
            // With no input waiting, the next piece is read instead.
            if (space == 0) {
                if (stream.avail_in > 0) {
                    memFree(block, 0);
                    failStream(stream, "Problema al descomprimir: tama\xF1os no concuerdan");
                }
                break;
            }
        } while (stream.avail_out == 0);
        // The stream ended before all packedSize bytes were used.
        if (ended && (stream.avail_in > 0 || offset < packedSize)) {
            memFree(block, 0);
            failStream(stream, decodeTooLong);
        }
    }
    // Every piece was used without reaching the stream's end.
    if (!ended) {
        memFree(block, 0);
        failStream(stream, decodeNotFinished);
    }
    inflateEnd(&stream);
    *out = block;
    *outSize = produced;
    return 1;
}
