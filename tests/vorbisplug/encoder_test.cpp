// The in-memory encoder and the file encoder, driven through the table.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vorbisplug/test_support.h"

using namespace codec_test;

namespace {

// Filled once from the plug-in; every test in this file reaches the plug-in only through this
// table.
const CodecInterface& c = codec();

// Fails the test unless the open reports error 0. err starts at -1, so an open that never sets it
// also fails.
Encoder openEncoder(const CodecFormat* format) {
  int err = -1;
  Encoder encoder(c.encoderOpen(format, &err));
  EXPECT_EQ(err, 0);
  return encoder;
}

// Reads until a read returns 0 or less, appending each piece and checking that no read claims more
// than its capacity. capacity must be positive, because it sizes the buffer.
std::string drainAll(VorbisEncoder* encoder, int capacity) {
  std::string out;
  std::vector<char> buffer(static_cast<size_t>(capacity));
  for (int got; (got = c.encoderReadOutput(encoder, buffer.data(), capacity)) > 0;) {
    EXPECT_LE(got, capacity);
    out.append(buffer.data(), got);
  }
  return out;
}

// Walks the pages by their headers: 27 fixed bytes, a lacing table whose length is byte 26, and a
// body as long as the sum of the lacing values. It then tests the end-of-stream bit (0x04) in byte
// 5 of the last page found, so the stream must hold at least one page.
bool lastPageEndsStream(const std::string& ogg) {
  size_t pos = 0, last = 0;
  while (pos + 27 <= ogg.size()) {
    last = pos;
    const size_t segments = static_cast<unsigned char>(ogg[pos + 26]);
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += static_cast<unsigned char>(ogg[pos + 27 + i]);
    pos += 27 + segments + body;
  }
  return (static_cast<unsigned char>(ogg[last + 5]) & 0x04) != 0;
}

// Stereo 16-bit frames are 4 bytes, so 1025 frames make 4100 bytes and 4099 bytes is a partial
// frame. The second whole write is refused because the first write's output has not yet been read.
TEST(VorbisEncoder, TakesWholeFramesOnlyAndOnlyAfterDraining) {
  Format stereo(presetFormat(6));
  Encoder encoder = openEncoder(stereo.get());
  const std::string pcm = pcmBytes(makeSine(44100, 2, 1025, 440));
  ASSERT_EQ(pcm.size(), 4100u);
  EXPECT_EQ(c.encoderWritePcm(encoder.get(), pcm.data(), 4099), -1);
  EXPECT_EQ(c.encoderWritePcm(encoder.get(), pcm.data(), 4100), 4100);
  EXPECT_EQ(c.encoderWritePcm(encoder.get(), pcm.data(), 4100), -1) << "earlier output not drained";
  std::string refused = drainAll(encoder.get(), 4096);
  // A null, zero-length write ends the input, and the drain after it collects the final pages.
  EXPECT_EQ(c.encoderWritePcm(encoder.get(), nullptr, 0), 0);
  refused += drainAll(encoder.get(), 4096);

  // The refused call left the stream as if it never happened.
  Encoder plain = openEncoder(stereo.get());
  EXPECT_EQ(c.encoderWritePcm(plain.get(), pcm.data(), 4100), 4100);
  std::string expected = drainAll(plain.get(), 4096);
  EXPECT_EQ(c.encoderWritePcm(plain.get(), nullptr, 0), 0);
  expected += drainAll(plain.get(), 4096);
  ASSERT_FALSE(withoutSerials(expected).empty());
  // Serials and checksums are blanked on both sides, since two encoders need not share a serial.
  // An empty result would mean the bytes were not whole pages.
  EXPECT_EQ(withoutSerials(refused), withoutSerials(expected));

  // Row 17 is the 44100 Hz mono row, whose frames are 2 bytes. So 4099 bytes is refused and 4098
  // bytes (2049 frames) is accepted whole.
  Format mono(presetFormat(17));
  Encoder monoEncoder = openEncoder(mono.get());
  EXPECT_EQ(c.encoderWritePcm(monoEncoder.get(), pcm.data(), 4099), -1);
  EXPECT_EQ(c.encoderWritePcm(monoEncoder.get(), pcm.data(), 4098), 4098);
}

// 30000 stereo frames are 120000 bytes, written as seven 16384-byte pieces and a 5312-byte tail.
// Reading through a 10-byte buffer must give the same stream as a 1 MiB buffer, so a small read
// stops mid-page and the next read resumes there.
TEST(VorbisEncoder, SmallReadsResumeMidPageAndMatchOneLargeRead) {
  Format format(presetFormat(6));
  const std::string pcm = pcmBytes(makeNoise(2, 30000, 7));
  auto encode = [&](int capacity) {
    Encoder encoder = openEncoder(format.get());
    std::string out;
    for (size_t pos = 0; pos < pcm.size(); pos += 16384) {
      const int bytes = static_cast<int>(std::min<size_t>(16384, pcm.size() - pos));
      EXPECT_EQ(c.encoderWritePcm(encoder.get(), pcm.data() + pos, bytes), bytes);
      out += drainAll(encoder.get(), capacity);
    }
    EXPECT_EQ(c.encoderWritePcm(encoder.get(), nullptr, 0), 0);
    out += drainAll(encoder.get(), capacity);
    // After the end of stream, a read with a null buffer and a read with a real buffer both return
    // 0.
    EXPECT_EQ(c.encoderReadOutput(encoder.get(), nullptr, 0), 0);
    char more[16];
    EXPECT_EQ(c.encoderReadOutput(encoder.get(), more, sizeof more), 0) << "nothing after the end of stream";
    EXPECT_EQ(c.encoderWritePcm(encoder.get(), pcm.data(), 400), -1) << "no PCM after the end of the input";
    return out;
  };
  const std::string tiny = encode(10);
  const std::string large = encode(1 << 20);
  ASSERT_GT(large.size(), 8000u);
  ASSERT_FALSE(withoutSerials(large).empty()) << "output is a run of whole Ogg pages";
  EXPECT_EQ(withoutSerials(tiny), withoutSerials(large));
  EXPECT_TRUE(lastPageEndsStream(large));
}

// The encoder has header pages ready before any PCM. The first read starts with the capture
// pattern and has the beginning-of-stream bit (0x02) set, a second read gives more than a bare
// page header, and a third read gives nothing.
TEST(VorbisEncoder, ReadBeforeAnyPcmGivesTheHeaderPagesOnly) {
  Format format(presetFormat(6));
  Encoder encoder = openEncoder(format.get());
  char buffer[65536];
  const int first = c.encoderReadOutput(encoder.get(), buffer, sizeof buffer);
  ASSERT_GT(first, 27);
  EXPECT_EQ(std::string(buffer, 4), "OggS");
  EXPECT_EQ(buffer[5] & 0x02, 0x02) << "the identification header opens the stream on a page of its own";
  const int second = c.encoderReadOutput(encoder.get(), buffer, sizeof buffer);
  EXPECT_GT(second, 27);
  EXPECT_EQ(c.encoderReadOutput(encoder.get(), buffer, sizeof buffer), 0);
  EXPECT_EQ(c.encoderAddComment(encoder.get(), TAG_TITLE, "late"), 0) << "headers are already out";
}

// Comments are accepted (result 1) until the first PCM write makes the headers. A whole comment
// goes in as given and a tagged one as NAME=value. TAG_COUNT, a negative tag and a null value are
// refused with 0.
TEST(VorbisEncoder, CommentsOnlyBeforeTheHeadersAreMade) {
  Format format(presetFormat(17));
  Encoder encoder = openEncoder(format.get());
  EXPECT_EQ(c.encoderAddComment(encoder.get(), TAG_WHOLE_COMMENT, "TITLE=x"), 1);
  EXPECT_EQ(c.encoderAddComment(encoder.get(), TAG_ALBUM, "An album"), 1);
  EXPECT_EQ(c.encoderAddComment(encoder.get(), TAG_SOFTWARE, "cdx"), 1);
  EXPECT_EQ(c.encoderAddComment(encoder.get(), TAG_COUNT, "nothing"), 0);
  EXPECT_EQ(c.encoderAddComment(encoder.get(), -2, "nothing"), 0);
  EXPECT_EQ(c.encoderAddComment(encoder.get(), TAG_TITLE, nullptr), 0);
  const std::string pcm = pcmBytes(makeSine(44100, 1, 2000, 300));
  // 2000 mono frames are 4000 bytes. This write fixes the headers, so the next comment is refused
  // and never appears in the stream.
  ASSERT_EQ(c.encoderWritePcm(encoder.get(), pcm.data(), static_cast<int>(pcm.size())), 4000);
  EXPECT_EQ(c.encoderAddComment(encoder.get(), TAG_WHOLE_COMMENT, "TITLE=y"), 0);
  std::string ogg = drainAll(encoder.get(), 8192);
  c.encoderWritePcm(encoder.get(), nullptr, 0);
  ogg += drainAll(encoder.get(), 8192);
  EXPECT_NE(ogg.find("TITLE=x"), std::string::npos);
  EXPECT_NE(ogg.find("ALBUM=An album"), std::string::npos);
  EXPECT_NE(ogg.find("SOFTWARE=cdx"), std::string::npos);
  EXPECT_EQ(ogg.find("TITLE=y"), std::string::npos);
}

// Expects the serial to depend only on the wall-clock second in which an encoder opens. An attempt
// where the second turned over between the two opens proves nothing and is repeated, up to five
// times.
TEST(VorbisEncoder, StreamsStartedInTheSameSecondShareTheirSerial) {
  Format format(presetFormat(6));
  char buffer[8192];
  for (int attempt = 0; attempt < 5; ++attempt) {
    const std::time_t before = std::time(nullptr);
    Encoder a = openEncoder(format.get());
    Encoder b = openEncoder(format.get());
    const int sizeA = c.encoderReadOutput(a.get(), buffer, sizeof buffer);
    const uint32_t serialA = firstSerial(std::string(buffer, static_cast<size_t>(sizeA)));
    const int sizeB = c.encoderReadOutput(b.get(), buffer, sizeof buffer);
    const uint32_t serialB = firstSerial(std::string(buffer, static_cast<size_t>(sizeB)));
    if (std::time(nullptr) != before) continue;  // the second turned over between the two
    EXPECT_EQ(serialA, serialB);
    return;
  }
  FAIL() << "the clock kept turning over";
}

// Negative lengths, null buffers and null handles are refused: writes give -1, while reads,
// comments and close give 0.
TEST(VorbisEncoder, BadArgumentsAreRefused) {
  Format format(presetFormat(6));
  Encoder encoder = openEncoder(format.get());
  const std::string pcm(4096, '\0');
  char out[64];
  EXPECT_EQ(c.encoderWritePcm(encoder.get(), pcm.data(), -4), -1);
  EXPECT_EQ(c.encoderWritePcm(encoder.get(), nullptr, 4096), -1);
  EXPECT_EQ(c.encoderWritePcm(nullptr, pcm.data(), 4096), -1);
  EXPECT_EQ(c.encoderReadOutput(encoder.get(), nullptr, 64), 0);
  EXPECT_EQ(c.encoderReadOutput(encoder.get(), out, -1), 0);
  EXPECT_EQ(c.encoderReadOutput(nullptr, out, sizeof out), 0);
  EXPECT_EQ(c.encoderAddComment(nullptr, TAG_TITLE, "x"), 0);
  EXPECT_EQ(c.encoderClose(nullptr), 0);

  // A size of 0 asks for the encoder's own 16384, which is returned and written to both outputs. A
  // nonzero size is returned unchanged, and a null size pointer gives -1.
  int size = 0, reported = -1;
  EXPECT_EQ(c.encoderGetBufferSize(encoder.get(), nullptr, &reported), -1);
  EXPECT_EQ(c.encoderGetBufferSize(encoder.get(), &size, &reported), 16384);
  EXPECT_EQ(size, 16384);
  EXPECT_EQ(reported, 16384);
  size = 5000;
  EXPECT_EQ(c.encoderGetBufferSize(encoder.get(), &size, nullptr), 5000);

  // The stream still encodes normally after all of that.
  EXPECT_EQ(c.encoderWritePcm(encoder.get(), pcm.data(), 4096), 4096);
}

// Each case changes one field of a default record so that open fails with error 1 and returns no
// handle; the unchanged default record then opens with error 0.
TEST(VorbisEncoder, OpenRefusesFormatsItCannotEncode) {
  struct Case { const char* what; int sampleFormat; int rate; int channels; float quality; int err; };
  const Case cases[] = {
      {"sample format 1", 1, 44100, 2, 0.4f, 1},
      {"sample format 3", 3, 44100, 2, 0.4f, 1},
      {"rate libvorbis has no set-up for", 2, 1000000, 2, 0.4f, 1},
      {"no channels", 2, 44100, 0, 0.4f, 1},
      {"more channels than Vorbis carries", 2, 44100, 256, 0.4f, 1},
      {"quality not a number", 2, 44100, 2, std::nanf(""), 1},
      {"quality below libvorbis's range", 2, 44100, 2, -0.5f, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Format format(c.formatCreateDefault());
    format->sampleFormat = k.sampleFormat;
    format->rate = k.rate;
    format->channels = k.channels;
    format->quality = k.quality;
    int err = 0;
    EXPECT_EQ(c.encoderOpen(format.get(), &err), nullptr);
    EXPECT_EQ(err, k.err);
  }
  Format ok(c.formatCreateDefault());
  int err = -1;
  Encoder encoder(c.encoderOpen(ok.get(), &err));
  EXPECT_NE(encoder, nullptr);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(ok->sampleFormat, 0) << "the host's record is not changed; the encoder keeps its own copy";
}

// Each file test starts from preset row 6 (44100 Hz stereo at quality 0.4), which a test may
// change before creating its file.
class EncoderFileTest : public testing::Test {
 protected:
  Format format{presetFormat(6)};
};

// The file encoder is expected to cut one 40000-byte write into 16384-byte pieces and drain after
// each one. The memory encoder, fed the same pieces after the same comment, must then give the
// same pages apart from serials and checksums. The file must also have no group or other
// permission bits.
TEST_F(EncoderFileTest, WritesTheSameStreamAsTheMemoryEncoderInChunks) {
  const auto samples = makeNoise(2, 10000, 3);  // 40,000 bytes: chunks of 16384, 16384, 7232
  int err = -1;
  EncoderFile* file = c.encoderFileCreate("chunks.ogg", format.get(), &err);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(c.encoderFileAddComment(file, TAG_TITLE, "chunks"), 1);
  const std::string pcm = pcmBytes(samples);
  EXPECT_EQ(c.encoderFileWrite(file, pcm.data(), 0), 0);
  EXPECT_EQ(c.encoderFileWrite(file, pcm.data(), 40000), 40000);
  EXPECT_GT(c.encoderFileTell(file), 0);
  EXPECT_EQ(c.encoderFileClose(file), 0);

  Encoder encoder = openEncoder(format.get());
  c.encoderAddComment(encoder.get(), TAG_TITLE, "chunks");
  std::string expected;
  size_t pos = 0;
  for (int chunk : {16384, 16384, 7232}) {
    ASSERT_EQ(c.encoderWritePcm(encoder.get(), pcm.data() + pos, chunk), chunk);
    expected += drainAll(encoder.get(), 16384);
    pos += static_cast<size_t>(chunk);
  }
  c.encoderWritePcm(encoder.get(), nullptr, 0);
  expected += drainAll(encoder.get(), 16384);
  const std::string written = readFile("chunks.ogg");
  ASSERT_FALSE(withoutSerials(written).empty());
  EXPECT_EQ(withoutSerials(written), withoutSerials(expected));
  struct stat info {};
  ASSERT_EQ(stat("chunks.ogg", &info), 0);
  EXPECT_EQ(info.st_mode & 0077, 0u) << "only the owner may read and write";
}

// One 54000-byte write makes the encoder cut its own pieces. The decoded length must equal 9000
// frames × 3 channels × 2 bytes, so no sample may be lost or split at a piece boundary.
TEST_F(EncoderFileTest, ChunksEndOnWholeFramesForAnyChannelCount) {
  // Three channels: 16,384 is not a whole number of 6-byte frames.
  format->channels = 3;
  const auto samples = makeNoise(3, 9000, 4);
  encodeToFile("three.ogg", format.get(), samples, static_cast<int>(samples.size() * 2));
  EXPECT_EQ(decodeWithPlugin("three.ogg").size(), samples.size() * 2);
}

// 40001 is one byte past 10000 whole stereo frames. The refused writes leave encoderFileTell at 0,
// and the whole 40000 bytes are then accepted.
TEST_F(EncoderFileTest, PartialFramesAreRefusedWithoutConsumingAnything) {
  int err = -1;
  EncoderFile* file = c.encoderFileCreate("partial.ogg", format.get(), &err);
  ASSERT_NE(file, nullptr);
  const std::string pcm = pcmBytes(makeSine(44100, 2, 10000, 500));
  EXPECT_EQ(c.encoderFileWrite(file, pcm.data(), 40001), -1);
  EXPECT_EQ(c.encoderFileWrite(file, pcm.data(), -4), -1);
  EXPECT_EQ(c.encoderFileWrite(file, nullptr, 4), -1);
  EXPECT_EQ(c.encoderFileWrite(nullptr, pcm.data(), 4), -1);
  EXPECT_EQ(c.encoderFileTell(file), 0) << "nothing was encoded";
  EXPECT_EQ(c.encoderFileWrite(file, pcm.data(), 40000), 40000);
  EXPECT_EQ(c.encoderFileClose(file), 0);
  EXPECT_EQ(c.encoderFileClose(nullptr), 0);
  EXPECT_EQ(c.encoderFileAddComment(nullptr, TAG_TITLE, "x"), 0);
}

// A refused record must not truncate an existing file. A bad sample format gives error 1, and a
// record with another owner tag gives error 10.
TEST_F(EncoderFileTest, RefusedCreateLeavesExistingFilesAlone) {
  writeFile("keep.ogg", "precious");
  Format badSampleFormat(c.formatCreateDefault());
  badSampleFormat->sampleFormat = 1;
  CodecFormat foreign = *format;
  static const char otherPlugin[] = "x";
  foreign.ownerTag = otherPlugin;
  struct Case { const char* what; const CodecFormat* format; int err; };
  const Case cases[] = {{"sample format", badSampleFormat.get(), 1}, {"foreign record", &foreign, 10}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    int err = 0;
    EXPECT_EQ(c.encoderFileCreate("keep.ogg", k.format, &err), nullptr);
    EXPECT_EQ(err, k.err);
    EXPECT_EQ(readFile("keep.ogg"), "precious");
  }
  int err = 0;
  // A path inside a missing folder and a null path both give error 4, and create makes no folder.
  EXPECT_EQ(c.encoderFileCreate("no-such-folder/out.ogg", format.get(), &err), nullptr);
  EXPECT_EQ(err, 4);
  EXPECT_NE(access("no-such-folder", F_OK), 0);
  EXPECT_EQ(c.encoderFileCreate(nullptr, format.get(), &err), nullptr);
  EXPECT_EQ(err, 4);
}

// /dev/full opens but fails every write for lack of space, so the write reports -1 and close
// reports 1.
TEST_F(EncoderFileTest, ShortWritesAreReportedByWriteAndClose) {
  int err = -1;
  EncoderFile* file = c.encoderFileCreate("/dev/full", format.get(), &err);
  ASSERT_NE(file, nullptr) << err;
  const std::string pcm = pcmBytes(makeNoise(2, 8192, 5));
  EXPECT_EQ(c.encoderFileWrite(file, pcm.data(), static_cast<int>(pcm.size())), -1);
  EXPECT_EQ(c.encoderFileClose(file), 1);
}

}  // namespace
