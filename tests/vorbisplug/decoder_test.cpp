// The decoder through the table: opening, reading, seeking, lengths, comments and format.
#include <dirent.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <vorbis/codec.h>

#include <gtest/gtest.h>

#include "tests/vorbisplug/test_support.h"

using namespace codec_test;

namespace {

// The decoder is reached only through this table of entry points; every test below calls its
// functions by way of c.
const CodecInterface& c = codec();

// Counts the entries of /proc/self/fd, which include "." and ".." and the descriptor the open
// directory holds; only differences between two counts are compared, so those fixed extras cancel
// out.
int openDescriptors() {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  while (readdir(dir) != nullptr) ++count;
  closedir(dir);
  return count;
}

// Opens in the default sample format and records an open error as a non-fatal failure; the
// returned Decoder may still be null, so callers that use it must check.
Decoder openDecoder(const std::string& path) {
  int err = -1;
  Decoder decoder(c.decoderOpenFile(path.c_str(), SAMPLE_FORMAT_DEFAULT, &err));
  EXPECT_EQ(err, 0);
  return decoder;
}

// Two seconds of stereo sine and noise at 44.1 kHz, many pages long.
class DecoderTest : public testing::Test {
 protected:
  // The sine is halved and the noise quartered so that their sum keeps headroom and does not wrap
  // when cast back to 16 bits; full_ then holds the plug-in's own decode of the 88200 stereo
  // frames, the reference every later test compares against.
  static void SetUpTestSuite() {
    Format format(presetFormat(6));
    auto samples = makeSine(44100, 2, 88200, 330);
    const auto noise = makeNoise(2, 88200, 11);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(samples[i] / 2 + noise[i] / 4);
    encodeToFile("two-seconds.ogg", format.get(), samples, 16384);
    full_ = new std::string(decodeWithPlugin("two-seconds.ogg"));
  }
  // full_ is built once per suite on the heap and freed here after the last test.
  static void TearDownTestSuite() { delete full_; }
  static const std::string& full() { return *full_; }
  static std::string* full_;
};
std::string* DecoderTest::full_ = nullptr;

TEST_F(DecoderTest, OpenReportsWhyAFileCannotBeDecoded) {
  writeFile("text.txt", "This is a plain text file, not an Ogg Vorbis stream.\n");
  const int before = openDescriptors();
  struct Case { const char* path; int sampleFormat; int err; };
  // A file that is not Ogg and a directory give 2, a missing path gives 3 (as a null path does
  // below), and a valid file asked for sample format 1 or 3 gives 1.
  const Case cases[] = {{"text.txt", 2, 2}, {"missing.ogg", 2, 3}, {"two-seconds.ogg", 1, 1},
                        {"two-seconds.ogg", 3, 1}, {".", 2, 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.path);
    int err = 0;
    EXPECT_EQ(c.decoderOpenFile(k.path, k.sampleFormat, &err), nullptr);
    EXPECT_EQ(err, k.err);
  }
  int err = 0;
  EXPECT_EQ(c.decoderOpenFile(nullptr, 2, &err), nullptr);
  EXPECT_EQ(err, 3);
  // Comparing descriptor counts shows that every refused open closes whatever it had opened.
  EXPECT_EQ(openDescriptors(), before) << "a failed open leaves no file open";
  {
    Decoder decoder = openDecoder("two-seconds.ogg");
    EXPECT_NE(decoder, nullptr);
    // An open decoder holds exactly one descriptor, and the Decoder releases it at the end of this
    // scope.
    EXPECT_EQ(openDescriptors(), before + 1);
  }
  EXPECT_EQ(openDescriptors(), before) << "close releases the file";
}

TEST_F(DecoderTest, ReadsFillTheBufferWhateverItsSize) {
  // 88200 frames of two 16-bit channels take 4 bytes each, 352800 bytes in all.
  ASSERT_EQ(full().size(), 88200u * 4);
  for (int capacity : {100, 4096, 4097, 1 << 20}) {
    SCOPED_TRACE(capacity);
    Decoder decoder = openDecoder("two-seconds.ogg");
    std::vector<char> buffer(static_cast<size_t>(capacity));
    std::string pcm;
    std::vector<int> sizes;
    for (int got; (got = c.decoderRead(decoder.get(), buffer.data(), capacity)) > 0;) {
      sizes.push_back(got);
      pcm.append(buffer.data(), got);
    }
    EXPECT_EQ(pcm, full());
    // Every read but the last is as full as whole frames allow.
    for (size_t i = 0; i + 1 < sizes.size(); ++i) ASSERT_EQ(sizes[i], capacity - capacity % 4) << "read " << i;
    EXPECT_EQ(c.decoderRead(decoder.get(), buffer.data(), capacity), 0) << "stays at the end";
  }
}

TEST_F(DecoderTest, ReadWithLessThanOneFrameOfRoomReturnsAtOnce) {
  Decoder decoder = openDecoder("two-seconds.ogg");
  char buffer[8] = {};
  // Room for less than one frame, a non-positive size, a null buffer or a null decoder all return
  // 0 without consuming anything; capacity 7 then yields exactly one frame of 4 bytes.
  EXPECT_EQ(c.decoderRead(decoder.get(), buffer, 3), 0);
  EXPECT_EQ(c.decoderRead(decoder.get(), buffer, 1), 0);
  EXPECT_EQ(c.decoderRead(decoder.get(), buffer, 0), 0);
  EXPECT_EQ(c.decoderRead(decoder.get(), buffer, -8), 0);
  EXPECT_EQ(c.decoderRead(decoder.get(), nullptr, 8), 0);
  EXPECT_EQ(c.decoderRead(nullptr, buffer, 8), 0);
  EXPECT_EQ(c.decoderPcmTell(decoder.get()), 0) << "nothing was consumed";
  EXPECT_EQ(c.decoderRead(decoder.get(), buffer, 7), 4);
  EXPECT_EQ(std::string(buffer, 4), full().substr(0, 4));
}

TEST_F(DecoderTest, ReadingGoesOnPastAGapInTheData) {
  // A page lost (damaged, or not there at all) in the middle: one read goes on past it and
  // brings what the reference decoder brings, which is less than the whole.
  const std::string ogg = readFile("two-seconds.ogg");
  for (const OggDamage damage : {OggDamage::DamagedPage, OggDamage::MissingPage}) {
    SCOPED_TRACE(damage == OggDamage::DamagedPage ? "damaged page" : "missing page");
    writeFile("gap.ogg", damagedOgg(ogg, damage, 0.3));
    // oggdec writes raw PCM, and its output is the reference for what a decoder should recover
    // around the damage.
    ASSERT_EQ(run({"oggdec", "--quiet", "-R", "-o", "gap.raw", "gap.ogg"}).status, 0);
    const std::string reference = readFile("gap.raw");
    ASSERT_GT(reference.size(), full().size() / 2);
    ASSERT_LT(reference.size(), full().size());

    Decoder decoder = openDecoder("gap.ogg");
    ASSERT_NE(decoder, nullptr);
    std::vector<char> buffer(full().size());
    const int capacity = static_cast<int>(buffer.size());
    // A single read with room for the whole undamaged decode must return everything the reference
    // holds, so the decoder does not stop at the gap.
    const int got = c.decoderRead(decoder.get(), buffer.data(), capacity);
    EXPECT_TRUE(std::string(buffer.data(), static_cast<size_t>(got > 0 ? got : 0)) == reference)
        << got << " bytes read, " << reference.size() << " expected";
    EXPECT_EQ(c.decoderRead(decoder.get(), buffer.data(), capacity), 0) << "then the end";
    EXPECT_TRUE(decodeWithPlugin("gap.ogg", 4096) == reference) << "in small reads alike";
  }
}

TEST_F(DecoderTest, SeeksLandExactlyOnTheFullDecode) {
  Decoder decoder = openDecoder("two-seconds.ogg");
  // 88200 frames at 44100 Hz make exactly 2.0 seconds.
  EXPECT_EQ(c.decoderPcmTotal(decoder.get()), 88200);
  EXPECT_DOUBLE_EQ(c.decoderTimeTotal(decoder.get()), 2.0);
  std::vector<char> buffer(20000);
  // Each check reads up to 20000 bytes (5000 frames) after the seek; at 88199 only 4 bytes remain
  // and substr clips the expected text to match, and at 88200 both sides are empty.
  auto readAt = [&](int64_t sample) {
    EXPECT_EQ(c.decoderPcmTell(decoder.get()), sample);
    const int got = c.decoderRead(decoder.get(), buffer.data(), static_cast<int>(buffer.size()));
    const size_t offset = static_cast<size_t>(sample) * 4;
    const std::string expected = full().substr(offset, buffer.size());
    EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(got)), expected) << "at sample " << sample;
  };
  for (int64_t sample : {int64_t{0}, int64_t{1}, int64_t{4095}, int64_t{44101}, int64_t{88199}, int64_t{88200}}) {
    SCOPED_TRACE(sample);
    ASSERT_EQ(c.decoderSeekPcm(decoder.get(), sample), 0);
    readAt(sample);
  }
  for (double seconds : {0.0, 0.5, 1.25, 1.999}) {
    SCOPED_TRACE(seconds);
    ASSERT_EQ(c.decoderSeekTime(decoder.get(), seconds), 0);
    // The small epsilon keeps products that land exactly on a frame from flooring one frame low;
    // for example 1.25 s gives frame 55125 and 1.999 s gives 88155.
    readAt(static_cast<int64_t>(std::floor(seconds * 44100 + 1e-9)));
  }
}

TEST_F(DecoderTest, BadSeeksAreRefusedAndLeaveThePosition) {
  Decoder decoder = openDecoder("two-seconds.ogg");
  // The position is set to 1000 first so that every refused seek below can be shown to leave it
  // there.
  ASSERT_EQ(c.decoderSeekPcm(decoder.get(), 1000), 0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // 2.5 s lies past the 2.0 s length, just as frame 88201 lies past the last accepted position
  // 88200.
  for (double seconds : {-1.0, -0.0001, nan, inf, -inf, 1e300, 2.5}) {
    SCOPED_TRACE(seconds);
    EXPECT_LT(c.decoderSeekTime(decoder.get(), seconds), 0);
  }
  EXPECT_EQ(c.decoderSeekTime(decoder.get(), nan), OV_EINVAL);
  EXPECT_EQ(c.decoderSeekTime(decoder.get(), -1.0), OV_EINVAL);
  EXPECT_EQ(c.decoderSeekPcm(decoder.get(), -1), OV_EINVAL);
  EXPECT_LT(c.decoderSeekPcm(decoder.get(), 88201), 0);
  EXPECT_LT(c.decoderSeekPcm(decoder.get(), std::numeric_limits<int64_t>::min()), 0);
  EXPECT_EQ(c.decoderPcmTell(decoder.get()), 1000);
  EXPECT_LT(c.decoderSeekPcm(nullptr, 0), 0);
  EXPECT_LT(c.decoderSeekTime(nullptr, 0), 0);
  EXPECT_LT(c.decoderPcmTotal(nullptr), 0);
  EXPECT_LT(c.decoderTimeTotal(nullptr), 0);
  EXPECT_LT(c.decoderPcmTell(nullptr), 0);
  // Closing a null decoder reports success, while every other call on null returns a negative
  // value.
  EXPECT_EQ(c.decoderClose(nullptr), 0);
}

TEST(VorbisDecoderComments, FindsTagsWithoutLetterCaseAndTheLastMatchWins) {
  Format format(presetFormat(17));
  const auto samples = makeSine(44100, 1, 4410, 200);
  // TITL=x must not match TITLE, the two titles differ only in letter case, and the URL's value
  // contains a second '='.
  encodeToFile("comments.ogg", format.get(), samples, 16384,
               {"TITLE=first", "TITL=x", "just a remark", "title=second", "ALBUM=", "another remark",
                "Genre=Chip tune", "URL=https://example.org/a=b"});
  encodeToFile("no-bare.ogg", format.get(), samples, 16384, {"TITLE=only"});
  Decoder decoder = openDecoder("comments.ogg");
  struct Case { int tag; const char* text; };
  // A title search ignores letter case and the later "title=second" wins; the whole-comment tag
  // yields the first entry without '=', and an absent tag, TAG_COUNT or -2 yields an empty string
  // of length 0.
  const Case cases[] = {{TAG_TITLE, "second"},           {TAG_WHOLE_COMMENT, "just a remark"},
                        {TAG_ALBUM, ""},                 {TAG_GENRE, "Chip tune"},
                        {TAG_URL, "https://example.org/a=b"}, {TAG_AUTHOR, ""},
                        {TAG_COUNT, ""},                 {-2, ""}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.tag);
    char out[64] = "garbage";
    EXPECT_EQ(c.decoderGetComment(decoder.get(), k.tag, out, sizeof out), static_cast<int>(std::strlen(k.text)));
    EXPECT_STREQ(out, k.text);
  }
  char small[4];
  // A four-byte buffer receives three characters and the terminator, and the return is the number
  // copied rather than the full length of 6.
  EXPECT_EQ(c.decoderGetComment(decoder.get(), TAG_TITLE, small, sizeof small), 3);
  EXPECT_STREQ(small, "sec");
  // With a null buffer the call returns the value's full length, 9 for "Chip tune".
  EXPECT_EQ(c.decoderGetComment(decoder.get(), TAG_GENRE, nullptr, 0), 9) << "the length for a null buffer";
  EXPECT_EQ(c.decoderGetComment(nullptr, TAG_TITLE, small, sizeof small), 0);

  Decoder plain = openDecoder("no-bare.ogg");
  char out[16] = "garbage";
  // A file whose only comment has an '=' has no whole comment, so the result is empty.
  EXPECT_EQ(c.decoderGetComment(plain.get(), TAG_WHOLE_COMMENT, out, sizeof out), 0);
  EXPECT_STREQ(out, "");
}

// Bytes of the pages after the two header pages: the audio data.
size_t audioBytes(const std::string& ogg) {
  size_t pos = 0;
  for (int page = 0; page < 2 && pos + 27 <= ogg.size(); ++page) {
    const size_t segments = static_cast<unsigned char>(ogg[pos + 26]);
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += static_cast<unsigned char>(ogg[pos + 27 + i]);
    pos += 27 + segments + body;
  }
  return ogg.size() - pos;
}

TEST(VorbisDecoderFormat, DescribesTheFileWithTheNearestPresetQuality) {
  struct Case { const char* what; int rate; int channels; float encodeQuality; bool silent; float quality; };
  const Case cases[] = {
      // about 360 kbps: only row 0 (500 kbps) reaches it
      {"44.1 kHz stereo noise at 0.9", 44100, 2, 0.9f, false, 1.0f},
      // about 100 kbps: rows 0..7 reach it, row 7 is 112 kbps at 0.3
      {"44.1 kHz stereo noise at 0.3", 44100, 2, 0.3f, false, 0.3f},
      // about 510 kbps: beyond every row, so the quality stays 0.4
      {"44.1 kHz stereo noise at 1.0", 44100, 2, 1.0f, false, 0.4f},
      // a rate above every preset's matches no row
      {"48 kHz stereo noise", 48000, 2, 0.4f, false, 0.4f},
      // one audio page gives no measured rate: 128 kbps is assumed, which 44.1 kHz mono rows
      // 11..13 reach (row 13: 135 kbps at 0.8)
      {"22.05 kHz mono silence", 22050, 1, 0.4f, true, 0.8f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Format format(formatFor(k.encodeQuality, k.rate, k.channels));
    const int frames = 2 * k.rate;
    encodeToFile("format.ogg", format.get(),
                 k.silent ? std::vector<int16_t>(static_cast<size_t>(frames) * k.channels) : makeNoise(k.channels, frames, 2),
                 16384);
    Decoder decoder = openDecoder("format.ogg");
    Format found(c.decoderGetFormat(decoder.get()));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->rate, k.rate);
    EXPECT_EQ(found->channels, k.channels);
    // The expected quality comes from the preset rows that the measured bit rate reaches, as the
    // case comments trace.
    EXPECT_EQ(found->quality, k.quality) << "bit rate " << found->bitrate;
    EXPECT_EQ(found->sampleFormat, 2);
    // The sample format, flags and preset index are checked at the same values in every case,
    // whatever the encoding quality, rate or channel count.
    EXPECT_EQ(found->flags, 3);
    EXPECT_EQ(found->presetIndex, 6);
    // The audio pages' bytes, times 8 and divided by the file's 2 seconds, give bits per second.
    const double measured = audioBytes(readFile("format.ogg")) * 8 / 2.0;
    if (k.silent)
      EXPECT_EQ(found->bitrate, 128000);
    else
      EXPECT_NEAR(found->bitrate, measured, measured * 0.1) << "the bit rate is the file's measured one";
    char text[200];
    // Describing the returned record succeeds, so formatDescribe accepts what decoderGetFormat
    // builds.
    EXPECT_GT(c.formatDescribe(found.get(), text, sizeof text), 0) << "the record is the plug-in's own";
  }
  // A null decoder yields no format record.
  EXPECT_EQ(c.decoderGetFormat(nullptr), nullptr);
}

}  // namespace
