/*
 * Tests the engine's compressed container, its key-based scrambling and the packed blocks that
 * combine them. zip builds a container that unzip reads back. Its layout is 'd', a 4-byte unpacked
 * size at offset 1, 'e' at 5, a 4-byte packed size at 6, 'f' at 10, the packed stream from 11 and
 * 'g' just after it. encryptBuffer and decryptBuffer scramble bytes with a 4-byte key drawn from
 * the shared random table. packBuffer's output is 8 bytes longer than zip's container and ends in
 * the key and the trailer "AEF1"; tv_file::unencrypt turns it back into plain data. Every buffer
 * returned is freed with memFree, and allocation names are checked through memGetName.
 */
#include "engine/files/pack.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/util/random.h"
#include "engine/util/tools.h"
#include "engine_test.h"

namespace {

// Keeps the low 8 bits of each Random15 draw, so the same seed always gives the same bytes; the
// tests use this as data that does not compress.
std::vector<uint8_t> noise(size_t size, uint64_t seed) {
  Random15 generator(seed);
  std::vector<uint8_t> out(size);
  for (auto& b : out) b = static_cast<uint8_t>(generator.next());
  return out;
}

// memcpy reads the field at odd offsets such as 1 and 6, where casting the pointer to int32_t
// would be misaligned; the bytes are taken in host order.
int32_t intAt(const void* block, int offset) {
  int32_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(block) + offset, 4);
  return v;
}

class Pack : public EngineTest {};

// Each case is zipped, its header fields are checked, and it is unzipped and compared with the
// input. The sizes 8192 and 8193 sit exactly at and one byte past the size the case names call a
// chunk.
TEST_F(Pack, ZipUnzipRoundTripsEverySize) {
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
  } cases[] = {
      {"empty", {}},
      {"one byte", {42}},
      {"one chunk", std::vector<uint8_t>(8192, 7)},
      {"chunk and one", std::vector<uint8_t>(8193, 7)},
      {"zeros", std::vector<uint8_t>(100000, 0)},
      {"incompressible", noise(20, 1)},
      {"incompressible, several chunks", noise(50000, 2)},
  };
  for (const Case& c : cases) {
    int size = static_cast<int>(c.data.size());
    int containerSize = 0;
    void* container = zip(c.data.data(), size, &containerSize);
    ASSERT_NE(container, nullptr) << c.what;
    const auto* bytes = static_cast<const uint8_t*>(container);
    // Stored stream length; the container is this plus 12, that is 11 header bytes before the
    // stream and the closing 'g' after it.
    int32_t packed = intAt(container, 6);
    EXPECT_EQ(containerSize, packed + 12) << c.what;
    EXPECT_EQ(bytes[0], 'd');
    EXPECT_EQ(intAt(container, 1), size);
    EXPECT_EQ(bytes[5], 'e');
    EXPECT_EQ(bytes[10], 'f');
    EXPECT_EQ(bytes[11 + packed], 'g');
    EXPECT_STREQ(memGetName(container), "[malloc] zip: buffer comprimido");
    // 100000 zero bytes must come out under 1000 bytes, so a container that only stored its input
    // would fail here.
    if (size == 100000) {
      EXPECT_LT(containerSize, 1000) << "zeros pack to a few hundred bytes";
    }

    // Both outputs start at -1 so the checks below prove that unzip wrote them.
    int unpackedSize = -1, error = -1;
    void* back = unzip(container, containerSize, &unpackedSize, "round trip", &error);
    ASSERT_NE(back, nullptr) << c.what << " error " << error;
    EXPECT_EQ(error, 0);
    EXPECT_EQ(unpackedSize, size);
    // The comparison is skipped for size 0, where the empty vector's data() may be null.
    EXPECT_TRUE(size == 0 || std::memcmp(back, c.data.data(), c.data.size()) == 0) << c.what;
    EXPECT_STREQ(memGetName(back), "[malloc] unzip: buffer de salida (round trip)");
    memFree(back, 0);
    memFree(container, 0);
  }
}

TEST_F(Pack, ScrambleMatchesKnownAnswers) {
  tools.setRandomIndex(10);
  // The key the scramble is expected to draw: four calls of tools.random(255) from index 10 give
  // randomTable[10] to [13] reduced mod 255, so each key byte is below 255.
  const uint8_t key[4] = {
      static_cast<uint8_t>(randomTable[10] % 255), static_cast<uint8_t>(randomTable[11] % 255),
      static_cast<uint8_t>(randomTable[12] % 255), static_cast<uint8_t>(randomTable[13] % 255)};
  // Plain bytes against hand-worked sums: byte i gains k0 + ... + k(i mod 4), running.
  const uint8_t plain[6] = {0, 0, 0, 0, 0, 10};
  int scrambledSize = 0;
  // The result is the 6 plain bytes followed by the 4 key bytes. The allocation holds 14 bytes, 4
  // more than the 10 in use, and the next check pins that.
  auto* out = static_cast<uint8_t*>(encryptBuffer(plain, 6, &scrambledSize, 4));
  EXPECT_EQ(scrambledSize, 10);
  EXPECT_EQ(memGetSize(out), 14);
  EXPECT_STREQ(memGetName(out), "[malloc] encrypted randNumber buffer");
  // s carries the running sum across the cycled key. Byte 4 restarts at key[0] on top of all four
  // keys, and byte 5 adds its plain value 10 last.
  uint8_t s = 0;
  const uint8_t expected[6] = {
      uint8_t(s += key[0]), uint8_t(s += key[1]), uint8_t(s += key[2]),
      uint8_t(s += key[3]), uint8_t(s += key[0]), uint8_t((s += key[1]) + 10)};
  EXPECT_EQ(std::memcmp(out, expected, 6), 0);
  EXPECT_EQ(std::memcmp(out + 6, key, 4), 0);
  // A full-range draw returns the raw table value, so reading randomTable[14] proves the scramble
  // used exactly four table positions.
  EXPECT_EQ(tools.random(32768), randomTable[14]) << "four draws per scramble";

  int size = 0;
  // Decrypts in place: the last 4 bytes are taken as the key, the sums are undone over the rest,
  // and the plain length 6 is reported.
  EXPECT_TRUE(decryptBuffer(out, scrambledSize, &size));
  EXPECT_EQ(size, 6);
  EXPECT_EQ(std::memcmp(out, plain, 6), 0);
  memFree(out, 0);

  // A fixed vector, worked by hand: key 1, 2, 3, 250.
  uint8_t block[] = {1, 3, 6, 0, 1, 3, 1, 2, 3, 250};
  // With key 1, 2, 3, 250 the running sums are 1, 3, 6, then 256, which wraps to 0, then 1, 3.
  // These are the block's first six bytes, so decrypting leaves six zeros.
  ASSERT_TRUE(decryptBuffer(block, sizeof block, &size));
  const uint8_t zeros[6] = {};
  EXPECT_EQ(std::memcmp(block, zeros, 6), 0);
}

TEST_F(Pack, PackedBlocksCarryKeyAndTrailerAndUnpack) {
  for (const std::vector<uint8_t>& data : {std::vector<uint8_t>{}, noise(9000, 3), std::vector<uint8_t>(8193, 'x')}) {
    int packedSize = 0;
    auto* packed = static_cast<uint8_t*>(packBuffer(data.data(), static_cast<int>(data.size()), &packedSize));
    int containerSize = 0;
    void* container = zip(data.data(), static_cast<int>(data.size()), &containerSize);
    // The container is only needed for its size, to check that packing adds exactly 8 bytes.
    memFree(container, 0);
    EXPECT_EQ(packedSize, containerSize + 8);
    EXPECT_EQ(std::memcmp(packed + packedSize - 4, "AEF1", 4), 0);
    // The four bytes before the trailer are key bytes, each below 255 because they are drawn with
    // random(255).
    for (int i = 0; i < 4; ++i) EXPECT_LT(packed[packedSize - 8 + i], 255);
    EXPECT_TRUE(isPackedBlock(packed, packedSize));

    // size goes in as the block length and comes back as the plain length.
    int size = packedSize;
    void* plain = tv_file::unencrypt(packed, &size);  // consumes the packed block
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(size, static_cast<int>(data.size()));
    EXPECT_TRUE(data.empty() || std::memcmp(plain, data.data(), data.size()) == 0);
    EXPECT_STREQ(memGetName(plain), "[malloc] unzip: buffer de salida (tv_file::unencrypt)");
    memFree(plain, 0);
  }
  char shortBlock[] = "1234AEF1";
  int size = 8;
  // An 8-byte block that ends in the trailer comes back as the same pointer, and so does a call
  // without a size pointer; a null block gives null.
  EXPECT_EQ(tv_file::unencrypt(shortBlock, &size), shortBlock);
  EXPECT_EQ(tv_file::unencrypt(shortBlock, nullptr), shortBlock);
  EXPECT_EQ(tv_file::unencrypt(nullptr, &size), nullptr);
}

TEST_F(Pack, MemoryFilePackReplacesItsContents) {
  const std::string text(5000, 'q');
  tv_file f;
  // openForWrite with a null name opens the file in memory; pack() then replaces the written 5000
  // bytes with a packed block, which must shrink below 200 bytes.
  ASSERT_TRUE(f.openForWrite(nullptr, 16));
  f.write(text.data(), static_cast<int>(text.size()));
  ASSERT_TRUE(f.pack());
  int size = f.size();
  EXPECT_LT(size, 200);
  void* block = f.start;
  // Clearing owns before close leaves the block to unencrypt, which consumes it as with
  // packBuffer's output.
  f.owns = 0;  // handed over to the reader below
  f.close();
  void* plain = tv_file::unencrypt(block, &size);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(std::string(static_cast<char*>(plain), static_cast<size_t>(size)), text);
  memFree(plain, 0);
}

// Every damaged container is refused with its code, without reading outside the block.
TEST_F(Pack, DamagedContainersAreRefused) {
  // Each case damages a copy of a good container for 3000 'z' bytes. unzip must return null, set
  // the listed error code and leave the size output untouched.
  const std::vector<uint8_t> data(3000, 'z');
  int goodSize = 0;
  void* good = zip(data.data(), static_cast<int>(data.size()), &goodSize);
  const std::vector<uint8_t> base(static_cast<uint8_t*>(good), static_cast<uint8_t*>(good) + goodSize);
  memFree(good, 0);
  // P is the stream length, so the stream covers offsets 11 to 10 + P and 'g' sits at 11 + P.
  const int P = goodSize - 12;
  // Writes a 4-byte header field in host order, matching how intAt reads one.
  auto setInt = [](std::vector<uint8_t>& b, int offset, int32_t v) { std::memcpy(&b[offset], &v, 4); };

  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    int code;
  } cases[] = {
      {"empty block", [](auto& b) { b.clear(); }, 103},
      {"header cut short", [](auto& b) { b.resize(7); }, 103},
      {"no 'd'", [](auto& b) { b[0] = 'x'; }, 100},
      {"no 'e'", [](auto& b) { b[5] = 'x'; }, 101},
      {"no 'f'", [](auto& b) { b[10] = 'x'; }, 102},
      {"no 'g'", [](auto& b) { b.back() = 'x'; }, 103},
      {"block cut before 'g'", [](auto& b) { b.pop_back(); }, 103},
      {"negative unpacked size", [&](auto& b) { setInt(b, 1, -1); }, 200},
      {"unpacked size over the cap", [&](auto& b) { setInt(b, 1, kUnpackedSizeLimit + 1); }, 206},
      {"zero packed size", [&](auto& b) { setInt(b, 6, 0); }, 201},
      {"negative packed size", [&](auto& b) { setInt(b, 6, -5); }, 201},
      {"packed size past the block", [&](auto& b) { setInt(b, 6, P + 100); }, 103},
      {"packed size near INT_MAX", [&](auto& b) { setInt(b, 6, 0x7ffffff5); }, 103},
      {"unpacked size too small", [&](auto& b) { setInt(b, 1, 2999); }, 205},
      {"unpacked size too large", [&](auto& b) { setInt(b, 1, 3001); }, 205},
      {"stream bytes damaged", [&](auto& b) { for (int i = 13; i < 11 + P - 4; ++i) b[i] ^= 0xA5; }, 204},
      {"stream cut short",
       [&](auto& b) {
         // Drops the last six stream bytes and lowers the stored length to match. The framing
         // stays consistent and only the stream itself is short.
         b.erase(b.begin() + 11 + P - 6, b.begin() + 11 + P);
         setInt(b, 6, P - 6);
       },
       204},
      {"data after the stream's end",
       [&](auto& b) {
         // Inserts three bytes between the stream and 'g' and raises the stored length by three.
         // The framing is valid, but the stream ends before its declared length.
         b.insert(b.begin() + 11 + P, {1, 2, 3});
         setInt(b, 6, P + 3);
       },
       203},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> block = base;
    c.damage(block);
    // An exact-size heap copy, so that the address sanitizer sees any read past the end.
    auto* copy = static_cast<uint8_t*>(memAlloc(block.empty() ? 1 : static_cast<int>(block.size()), "damaged", 0));
    // An empty case still gets a 1-byte allocation, since memAlloc is asked for at least 1, but
    // unzip is told the length is 0.
    if (!block.empty()) std::memcpy(copy, block.data(), block.size());
    // -7 is a value unzip never writes on success, so the size check shows that a failure leaves
    // the output alone.
    int size = -7, error = 0;
    EXPECT_EQ(unzip(copy, static_cast<int>(block.size()), &size, nullptr, &error), nullptr) << c.what;
    EXPECT_EQ(error, c.code) << c.what;
    EXPECT_EQ(size, -7) << c.what;
    memFree(copy, 0);
  }
}

TEST_F(Pack, DamagedPackedBlocksFromOutsideAreReadFailures) {
  const std::vector<uint8_t> data(4000, 'w');
  int packedSize = 0;
  auto* packed = static_cast<uint8_t*>(packBuffer(data.data(), static_cast<int>(data.size()), &packedSize));
  // Flipping one bit leaves the trailer intact, so the block still looks packed and only unpacking
  // can find the damage.
  packed[3] ^= 0x40;  // inside the scrambled unpacked size
  int size = packedSize;
  EXPECT_EQ(tv_file::unencrypt(packed, &size), nullptr);  // the block is freed
  // A refused block also reports size 0.
  EXPECT_EQ(size, 0);

  // Nine bytes that merely end in the trailer.
  auto* tiny = static_cast<uint8_t*>(memAlloc(9, "tiny", 1));
  // Only the trailer is set, which leaves one byte in front of it. That is far less than the key
  // plus the 12 framing bytes of any container, and unencrypt returns null instead of handing the
  // block back.
  std::memcpy(tiny + 5, "AEF1", 4);
  size = 9;
  EXPECT_EQ(tv_file::unencrypt(tiny, &size), nullptr);
}

}  // namespace
