/*
 * Builds and reads the engine's packed format in two layers. zip wraps a zlib stream in the
 * lettered container, encryptBuffer scrambles bytes with a running sum of four random key bytes,
 * and packBuffer chains the two and appends the trailer. unpackBlock reverses the chain:
 * isPackedBlock recognises the trailer, decryptBuffer undoes the scramble in place, and unzip
 * validates the whole header before inflating. Trouble while encoding is fatal; trouble while
 * decoding returns null with a numbered code.
 */
#include "engine/files/pack.h"

#include <zlib.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/memory/fatal.h"
#include "engine/memory/memory.h"
#include "engine/util/tools.h"

// Decode errors (unzip), all failures of data from outside the program:
//   100/101/102  tag byte 'd'/'e'/'f' missing     103  block too short or 'g' missing at 11 + P
//   200  unpacked size negative                    201  packed size <= 0
//   202  inflate could not start                   203  stream ended before its input did
//   204  stream damaged or cut short               205  unpacked byte count differs from the size
//   206  unpacked size over kUnpackedSizeLimit

namespace {

// Input and output are handed to zlib in pieces of at most this many bytes.
constexpr int kChunk = 8192;
// Offset of the zlib stream: 'd', four size bytes, 'e', four packed-size bytes, 'f'.
constexpr int kHeader = 11;
const uint8_t kTrailer[4] = {'A', 'E', 'F', '1'};

void putInt(uint8_t* p, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  p[0] = uint8_t(u);
  p[1] = uint8_t(u >> 8);
  p[2] = uint8_t(u >> 16);
  p[3] = uint8_t(u >> 24);
}

int32_t getInt(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// Frees the output and ends inflate on every way out of unzip that is not a success.
struct InflateJob {
  z_stream stream{};
  bool started = false;
  void* output = nullptr;
  ~InflateJob() {
    if (started) inflateEnd(&stream);
    memFree(output, 0);
  }
};

void* decodeFailure(int code, int* decodeError) {
  if (decodeError) *decodeError = code;
  return nullptr;
}

}  // namespace

void* zip(const void* data, int size, int* packedSize) {
  // Sized by zlib's own bound, so that data which does not shrink still packs.
  unsigned long bound = compressBound(static_cast<uLong>(size > 0 ? size : 0)) + 12;
  // Sizes are ints throughout, so a bound beyond INT_MAX could not be recorded in the header.
  if (size < 0 || bound > INT_MAX) fatalError("encode error 200");
  int capacity = bound < 64 ? 64 : static_cast<int>(bound);
  auto* out = static_cast<uint8_t*>(memAlloc(capacity, "zip: buffer comprimido", 1));
  out[0] = 'd';
  putInt(out + 1, size);
  out[5] = 'e';
  out[10] = 'f';

  z_stream zs{};
  // Level 9 with a 15-bit window produces a zlib-wrapped stream, the format that inflateInit in
  // unzip expects.
  if (deflateInit2(&zs, 9, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    memFree(out, 0);
    fatalError("encode error 201");
  }
  const uint8_t* in = static_cast<const uint8_t*>(data);
  int inLeft = size;
  uint8_t* dst = out + kHeader;
  // The header is already excluded by starting dst after it; subtracting 12 also keeps one byte
  // back for the closing 'g'.
  long long outLeft = capacity - 12;
  bool ended = false;
  for (;;) {
    // The last piece, possibly empty, is deflated with Z_FINISH so that the stream gets its end
    // marker. For 20000 bytes the pieces are 8192, 8192 and 3616, and the third one finishes the
    // stream.
    bool last = inLeft <= kChunk;
    int chunk = last ? inLeft : kChunk;
    zs.next_in = const_cast<Bytef*>(in);
    zs.avail_in = static_cast<uInt>(chunk);
    in += chunk;
    inLeft -= chunk;
    while (outLeft > 0) {
      uInt offer = static_cast<uInt>(outLeft < kChunk ? outLeft : kChunk);
      zs.next_out = dst;
      zs.avail_out = offer;
      int r = deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
      uInt produced = offer - zs.avail_out;
      dst += produced;
      outLeft -= produced;
      if (r == Z_STREAM_END) ended = true;
      // Output space left over means deflate has nothing more to give for this piece.
      if (zs.avail_out != 0) break;
    }
    // Input left unconsumed here means the output space ran out.
    if (zs.avail_in != 0) {
      deflateEnd(&zs);
      memFree(out, 0);
      fatalError("encode error 202");
    }
    if (last) break;
  }
  long long produced = dst - (out + kHeader);
  deflateEnd(&zs);
  if (!ended) {
    memFree(out, 0);
    fatalError("encode error 203");
  }
  // The packed size is known only now, so it is written back into the header at offset 6.
  putInt(out + 6, static_cast<int32_t>(produced));
  out[kHeader + produced] = 'g';
  if (packedSize) *packedSize = static_cast<int>(produced + 12);
  return out;
}

void* unzip(const void* blockIn, int blockSize, int* size, const char* allocationName, int* decodeError) {
  const auto* block = static_cast<const uint8_t*>(blockIn);
  // Nothing of the header is read before the block is known to hold it.
  if (block == nullptr || blockSize < 12) return decodeFailure(103, decodeError);
  if (block[0] != 'd') return decodeFailure(100, decodeError);
  int32_t unpacked = getInt(block + 1);
  if (unpacked < 0) return decodeFailure(200, decodeError);
  if (unpacked > kUnpackedSizeLimit) return decodeFailure(206, decodeError);
  if (block[5] != 'e') return decodeFailure(101, decodeError);
  int32_t packed = getInt(block + 6);
  if (packed <= 0) return decodeFailure(201, decodeError);
  if (block[10] != 'f') return decodeFailure(102, decodeError);
  // Computed in long long so that a packed size near INT_MAX cannot overflow. With P = 100, 'g'
  // must sit at index 111 and the block must hold at least 112 bytes.
  long long closing = static_cast<long long>(kHeader) + packed;
  if (closing + 1 > blockSize || block[closing] != 'g') return decodeFailure(103, decodeError);

  char name[kMemNameSize];
  if (allocationName)
    std::snprintf(name, sizeof name, "unzip: buffer de salida (%s)", allocationName);
  else
    std::snprintf(name, sizeof name, "unzip: buffer de salida");

  InflateJob job;
  // An empty result still gets a 4-byte block, so a success always returns non-null.
  job.output = memAlloc(unpacked > 0 ? unpacked : 4, name, 1);
  // started is still false here, so on this failure the guard frees the output without calling
  // inflateEnd.
  if (inflateInit(&job.stream) != Z_OK) return decodeFailure(202, decodeError);
  job.started = true;

  z_stream& zs = job.stream;
  const uint8_t* in = block + kHeader;
  long long inLeft = packed;
  auto* out = static_cast<uint8_t*>(job.output);
  long long outLeft = unpacked;
  bool ended = false;
  while (inLeft > 0 && !ended) {
    uInt chunk = static_cast<uInt>(inLeft < kChunk ? inLeft : kChunk);
    inLeft -= chunk;
    zs.next_in = const_cast<Bytef*>(in);
    zs.avail_in = chunk;
    in += chunk;
    for (;;) {
      // With the output full, a one-byte probe tells a finished stream from one that would
      // pass the stored size.
      uint8_t probe = 0;
      uInt offer = static_cast<uInt>(outLeft < kChunk ? outLeft : kChunk);
      zs.next_out = offer ? out : &probe;
      zs.avail_out = offer ? offer : 1;
      int r = inflate(&zs, Z_NO_FLUSH);
      uInt produced = (offer ? offer : 1) - zs.avail_out;
      // A byte beyond the stored size means the header's size does not match the stream.
      if (offer == 0 && produced > 0) return decodeFailure(205, decodeError);
      out += produced;
      outLeft -= produced;
      if (r == Z_STREAM_END) {
        ended = true;
        break;
      }
      if (r != Z_OK && r != Z_BUF_ERROR) return decodeFailure(204, decodeError);
      // Z_BUF_ERROR means no progress is possible with this piece, and free output space means the
      // piece was consumed; either way the next piece is fed in.
      if (r == Z_BUF_ERROR || zs.avail_out != 0) break;
    }
    // Input that continues after the stream's end is refused, not ignored.
    if (ended && (zs.avail_in > 0 || inLeft > 0)) return decodeFailure(203, decodeError);
  }
  if (!ended) return decodeFailure(204, decodeError);
  // The stream ended early, with fewer bytes than the header promised.
  if (outLeft != 0) return decodeFailure(205, decodeError);

  if (size) *size = unpacked;
  if (decodeError) *decodeError = 0;
  void* result = job.output;
  // Clearing the guard's pointer hands the block to the caller instead of letting the guard free
  // it.
  job.output = nullptr;
  return result;
}

void* encryptBuffer(const void* data, int size, int* scrambledSize, int extra) {
  // Room for the data, the key and extra bytes for the caller to fill; packBuffer asks for 4 for
  // its trailer.
  auto* out = static_cast<uint8_t*>(memAlloc(size + 4 + extra, "encrypted randNumber buffer", 1));
  uint8_t key[4];
  for (uint8_t& k : key) k = static_cast<uint8_t>(tools.random(255));
  std::memcpy(out + size, key, 4);
  const auto* in = static_cast<const uint8_t*>(data);
  uint8_t sum = 0;
  for (int i = 0; i < size; ++i) {
    // Each byte is shifted by a running sum of key bytes, wrapping at 256. Key 1,2,3,4 adds
    // 1,3,6,10,11 to bytes 0 to 4.
    sum = static_cast<uint8_t>(sum + key[i % 4]);
    out[i] = static_cast<uint8_t>(in[i] + sum);
  }
  if (scrambledSize) *scrambledSize = size + 4;
  return out;
}

int decryptBuffer(void* blockIn, int n, int* size) {
  if (blockIn == nullptr || n < 4) return 0;
  auto* block = static_cast<uint8_t*>(blockIn);
  const uint8_t* key = block + n - 4;
  uint8_t sum = 0;
  for (int i = 0; i < n - 4; ++i) {
    // Rebuilds the same running sum from the stored key and subtracts it; the key bytes themselves
    // stay in place.
    sum = static_cast<uint8_t>(sum + key[i % 4]);
    block[i] = static_cast<uint8_t>(block[i] - sum);
  }
  if (size) *size = n - 4;
  return 1;
}

void* packBuffer(const void* data, int size, int* packedSize) {
  int containerSize = 0;
  void* container = zip(data, size, &containerSize);
  int scrambledSize = 0;
  auto* out = static_cast<uint8_t*>(encryptBuffer(container, containerSize, &scrambledSize, 4));
  memFree(container, 0);
  // The trailer goes into the four extra bytes after the data and the key.
  std::memcpy(out + scrambledSize, kTrailer, 4);
  if (packedSize) *packedSize = scrambledSize + 4;
  return out;
}

bool isPackedBlock(const void* block, int size) {
  // Only the last four bytes are examined, so any block longer than 8 bytes that ends in them
  // counts as packed.
  return block != nullptr && size > 8 && std::memcmp(static_cast<const uint8_t*>(block) + size - 4, kTrailer, 4) == 0;
}

void* unpackBlock(void* block, int size, int* unpackedSize, const char* allocationName, int* decodeError) {
  if (!isPackedBlock(block, size)) return decodeFailure(103, decodeError);
  int containerSize = 0;
  // size - 4 drops the trailer. Descrambling the rest (data plus key) leaves the container at the
  // block's start, containerSize bytes long.
  decryptBuffer(block, size - 4, &containerSize);
  return unzip(block, containerSize, unpackedSize, allocationName, decodeError);
}
