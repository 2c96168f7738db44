// cdxhost decoding damaged streams, every one made here from one encoded file: what it says for
// each (where the good audio stops, how much was lost, repeated or out of order), its exit
// status and the WAVE file it leaves, each checked against the system's reference decoder
// library decoding the same bytes.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include "tests/vorbisplug/ogg_page_edit.h"
#include "tests/vorbisplug/test_support.h"

using namespace codec_test;

namespace {

// Builds every damaged variant from the pages of one encoded four-second stereo stream, asks the
// reference decoder what it makes of those same bytes, and holds cdxhost's decode to that. The
// suite encodes and reference-decodes the whole stream once; each test splits it into pages in
// SetUp, drops, repeats, zeroes or edits pages, and hands a Variant to check. check runs decode
// with the variant's options and compares the exit status, every stderr line and the WAVE data.
// decodeVariant and check write to fixed file names, so variants are checked one after another.
constexpr int kRate = 44100;

// Taken by value so the program's path can be put in front without touching the caller's vector.
RunResult cdxhost(std::vector<std::string> args) {
  args.insert(args.begin(), CDXHOST_PATH);
  return run(args);
}

// Skips a 44-byte WAVE header; a file of 44 bytes or fewer, such as the "old" that check leaves in
// place, reads as no samples.
std::string wavData(const std::string& wav) { return wav.size() > 44 ? wav.substr(44) : std::string(); }

// What the reference decoder makes of a file: its samples as ov_read gives them, and how many
// frames came before it first reported a hole.
struct ReferenceDecode {
  std::string pcm;
  int64_t frames = 0;
  // Stays -1 when ov_read never returned an error.
  int64_t firstHoleAt = -1;
};

// seekTo is a sample position for ov_pcm_seek, seekSeconds a time for ov_time_seek; -1 skips
// either. Samples are asked for as little-endian, 16-bit, signed, the layout the WAVE data is
// compared in.
ReferenceDecode referenceDecode(const std::string& path, int64_t seekTo = -1, double seekSeconds = -1) {
  ReferenceDecode decoded;
  OggVorbis_File file;
  if (ov_fopen(path.c_str(), &file) != 0) {
    ADD_FAILURE() << "the reference decoder cannot open " << path;
    return decoded;
  }
  if (seekTo >= 0) {
    EXPECT_EQ(ov_pcm_seek(&file, seekTo), 0);
  }
  if (seekSeconds >= 0) {
    EXPECT_EQ(ov_time_seek(&file, seekSeconds), 0);
  }
  char buffer[4096];
  for (;;) {
    int link = 0;
    const long got = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &link);
    if (got == 0) break;
    if (got < 0) {
      // Only the first hole is placed; later errors are passed over and reading goes on.
      if (decoded.firstHoleAt < 0) decoded.firstHoleAt = decoded.frames;
      continue;
    }
    decoded.pcm.append(buffer, static_cast<size_t>(got));
    // Frames are bytes over two per sample per channel of the link now playing: 4096 stereo bytes
    // are 1024 frames, and a mono link counts as mono.
    decoded.frames += got / (2 * ov_info(&file, -1)->channels);
  }
  ov_clear(&file);
  return decoded;
}

// Three decimals: 88200 at 44100 Hz gives "2.000 s".
std::string seconds(int64_t position, int rate = kRate) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(position) / rate);
  return text;
}

// samples(1) gives "1 sample (0.000 s)", samples(22050) gives "22050 samples (0.500 s)".
std::string samples(int64_t count, int rate = kRate) {
  return std::to_string(count) + (count == 1 ? " sample (" : " samples (") + seconds(count, rate) + ")";
}

// Music-like audio: at 44.1 kHz in stereo, pages of a few tenths of a second each.
std::string encodedStream(const std::string& name, int channels, int frames, uint32_t seed, int rate = kRate) {
  auto pcm = makeSine(rate, channels, frames, 330);
  const auto noise = makeNoise(channels, frames, seed);
  // Half the sine plus a quarter of the noise stays inside 16 bits: at most 16384 + 8192 in size.
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(pcm[i] / 2 + noise[i] / 4);
  writeWav(name + ".wav", rate, channels, pcm);
  // The stream is encoded by cdxhost itself, so any failure to encode shows here as a failed
  // expectation.
  EXPECT_EQ(cdxhost({"encode", name + ".wav", name + ".ogg"}).status, 0);
  return readFile(name + ".ogg");
}

struct Variant {
  std::string name;
  std::string bytes;
  std::vector<std::string> options;
  int status;
  // Without the "cdxhost: variant.ogg: " prefix, which check adds to each line.
  std::vector<std::string> said;  // whole lines cdxhost prints on stderr
  std::string expectedPcm;        // what the WAVE file holds
};

void check(const Variant& v) {
  SCOPED_TRACE(v.name);
  writeFile("variant.ogg", v.bytes);
  // A stale WAVE file from an earlier variant cannot pass: if decode writes nothing, the three
  // bytes read back as empty data.
  writeFile("variant.wav", "old");
  std::vector<std::string> args = {"decode", "variant.ogg", "variant.wav"};
  args.insert(args.end(), v.options.begin(), v.options.end());
  const RunResult result = cdxhost(args);
  EXPECT_EQ(result.status, v.status) << result.err;
  std::string expected;
  for (const std::string& line : v.said) expected += "cdxhost: variant.ogg: " + line + "\n";
  EXPECT_EQ(result.err, expected);
  const std::string decoded = wavData(readFile("variant.wav"));
  EXPECT_TRUE(decoded == v.expectedPcm) << decoded.size() << " bytes decoded, " << v.expectedPcm.size() << " expected";
}

class DamagedStream : public testing::Test {
 protected:
  // Encoding and reference decoding happen once for the suite; the raw pointers are freed in
  // TearDownTestSuite.
  static void SetUpTestSuite() {
    whole_ = new std::string(encodedStream("whole", 2, kFrames, 5));
    reference_ = new ReferenceDecode(referenceDecode("whole.ogg"));
  }
  static void TearDownTestSuite() {
    delete whole_;
    delete reference_;
  }

  void SetUp() override {
    // kFrames is 4 × 44100 = 176400; each test relies on the reference decoding all of them.
    ASSERT_EQ(reference_->frames, kFrames);
    pages = splitPages(*whole_);
    // More than twelve pages keep the pages each test edits, from page 0 up to middle + 2, apart
    // from each other and from the headers.
    ASSERT_GT(pages.size(), 12u) << "too few pages to damage";
    middle = pages.size() / 2;
  }

  // The reference decoder's view of a variant.
  static ReferenceDecode decodeVariant(const std::string& bytes, int64_t seekTo = -1, double seekSeconds = -1) {
    writeFile("reference.ogg", bytes);
    return referenceDecode("reference.ogg", seekTo, seekSeconds);
  }
  int64_t granule(size_t page) const { return granuleOf(pages[page]); }

  static constexpr int kFrames = 4 * kRate;
  static std::string* whole_;
  static ReferenceDecode* reference_;
  std::vector<std::string> pages;
  size_t middle = 0;
};

std::string* DamagedStream::whole_ = nullptr;
ReferenceDecode* DamagedStream::reference_ = nullptr;

TEST_F(DamagedStream, AWholeStreamSaysNothing) {
  check({"whole", *whole_, {}, 0, {}, reference_->pcm});
}

TEST_F(DamagedStream, AHoleIsPlacedWhereTheGoodAudioStops) {
  const size_t k = middle;
  std::vector<std::string> zeroed = pages;
  // The zeroed page is k - 3, so the good audio stops where page k - 4 ends.
  zeroed[k - 3] = std::string(pages[k - 3].size(), '\0');
  struct Case { const char* name; std::string bytes; int64_t stop; const char* cause; };
  const Case cases[] = {
      {"deleted page", joined(pages, 0, k) + joined(pages, k + 1), granule(k - 1), "1 page missing"},
      {"zeroed page", joined(zeroed), granule(k - 4), "1 page damaged"},
      {"two deleted pages", joined(pages, 0, 3) + joined(pages, 5), granule(2), "2 pages missing"},
  };
  for (const Case& c : cases) {
    const ReferenceDecode reference = decodeVariant(c.bytes);
    EXPECT_EQ(reference.firstHoleAt, c.stop) << c.name << ": the reference stops where the page before ends";
    const int64_t lost = kFrames - reference.frames;
    EXPECT_GT(lost, 0) << c.name;
    check({c.name, c.bytes, {}, 1,
           {"at " + seconds(c.stop) + ": " + samples(lost) + " lost: " + c.cause,
            "variant.wav holds " + std::to_string(reference.frames) + " samples; the stream has " +
                std::to_string(kFrames) + ": " + std::to_string(lost) + " lost"},
           reference.pcm});
  }
}

// At 8 kHz in mono a page holds seconds of audio: the place is still where the good audio stops.
TEST(DamagedLongPages, AHoleIsPlacedWhereTheGoodAudioStops) {
  constexpr int kLowRate = 8000;
  // Twelve seconds of mono at 8 kHz are 96000 frames.
  const std::vector<std::string> pages = splitPages(encodedStream("low", 1, 12 * kLowRate, 3, kLowRate));
  ASSERT_GT(pages.size(), 6u);
  const size_t k = pages.size() / 2;
  const int64_t stop = granuleOf(pages[k - 1]);
  // The deleted page spans more than 8000 samples, so a place rounded to a page's neighbour would
  // miss by over a second.
  ASSERT_GT(granuleOf(pages[k]) - stop, kLowRate) << "a page of more than a second";
  const std::string bytes = joined(pages, 0, k) + joined(pages, k + 1);
  writeFile("reference.ogg", bytes);
  const ReferenceDecode reference = referenceDecode("reference.ogg");
  EXPECT_EQ(reference.firstHoleAt, stop);
  const int64_t lost = 12 * kLowRate - reference.frames;
  check({"8 kHz, deleted page", bytes, {}, 1,
         {"at " + seconds(stop, kLowRate) + ": " + samples(lost, kLowRate) + " lost: 1 page missing",
          "variant.wav holds " + std::to_string(reference.frames) + " samples; the stream has " +
              std::to_string(12 * kLowRate) + ": " + std::to_string(lost) + " lost"},
         reference.pcm});
}

TEST_F(DamagedStream, RepeatedAndReorderedPagesAreToldAsSuch) {
  const size_t k = middle;
  {
    // Page k comes twice; the hole is reported where its first copy ends, and the extra frames are
    // exactly its span.
    const std::string bytes = joined(pages, 0, k + 1) + pages[k] + joined(pages, k + 1);
    const ReferenceDecode reference = decodeVariant(bytes);
    const int64_t repeated = reference.frames - kFrames;
    EXPECT_EQ(repeated, granule(k) - granule(k - 1)) << "the page's audio comes twice";
    EXPECT_EQ(reference.firstHoleAt, granule(k));
    check({"duplicated page", bytes, {}, 1,
           {"at " + seconds(granule(k)) + ": " + samples(repeated) + " played twice: 1 page appears twice",
            "variant.wav holds " + std::to_string(reference.frames) + " samples; the stream has " +
                std::to_string(kFrames) + ": " + std::to_string(repeated) + " played twice"},
           reference.pcm});
  }
  {
    // Pages k and k + 1 are swapped; the span told covers both, from granule(k - 1) to granule(k +
    // 1).
    const std::string bytes = joined(pages, 0, k) + pages[k + 1] + pages[k] + joined(pages, k + 2);
    const ReferenceDecode reference = decodeVariant(bytes);
    EXPECT_EQ(reference.frames, kFrames) << "no audio is lost when pages end on packets";
    const int64_t span = granule(k + 1) - granule(k - 1);
    check({"swapped pages", bytes, {}, 1,
           {"at " + seconds(granule(k - 1)) + ": " + samples(span) + " out of order: 2 pages out of order",
            "variant.wav holds " + std::to_string(reference.frames) + " samples; the stream has " +
                std::to_string(kFrames) + ": " + std::to_string(span) + " out of order"},
           reference.pcm});
  }
}

// A position that jumps on a page whose checksum holds loses nothing: the decode is the whole
// stream's, sample for sample.
TEST_F(DamagedStream, APositionJumpIsNoLoss) {
  std::vector<std::string> jumped = pages;
  // Only the middle page's position moves, by 100000 samples; the message places the jump where
  // that page's audio begins, and the exit status stays 0.
  setGranule(jumped[middle], granule(middle) + 100000);
  const std::string bytes = joined(jumped);
  const ReferenceDecode reference = decodeVariant(bytes);
  ASSERT_EQ(reference.pcm, reference_->pcm);
  check({"position jump", bytes, {}, 0,
         {"at " + seconds(granule(middle - 1)) +
          ": the stream's positions jump 100000 samples ahead and back; no audio is missing there"},
         reference_->pcm});
}

TEST_F(DamagedStream, AnEndThatNeverCameIsALoss) {
  struct Case { std::string name; std::string bytes; size_t lastWholePage; std::string how; };
  std::vector<Case> cases;
  for (const double fraction : {0.1, 0.5, 0.9}) {
    // The cut is a byte offset at 10%, 50% or 90% of the file. The loop counts the pages that fit
    // before it: with pages of 4000 bytes and a cut at 10000, two fit, end is 8000 and page 1 is
    // the last whole page.
    const size_t cut = static_cast<size_t>(fraction * static_cast<double>(whole_->size()));
    size_t wholePages = 0, end = 0;
    for (; end + pages[wholePages].size() <= cut; ++wholePages) end += pages[wholePages].size();
    ASSERT_GT(wholePages, 0u);
    ASSERT_LT(end, cut) << "the cut falls inside a page";
    const size_t last = wholePages - 1;
    cases.push_back({"cut at " + std::to_string(fraction), whole_->substr(0, cut), last,
                     ", inside a page: the file is cut short; the audio after that is missing"});
  }
  // Pages 0 to middle inclusive, with no end-of-stream page after them.
  cases.push_back({"cut after a page", joined(pages, 0, middle + 1), middle,
                   " without its end-of-stream page: the file is cut short; the audio after that is missing"});
  std::vector<std::string> damagedEnd = pages;
  // One flipped byte makes the last page fail its checksum, so the page before it is the last
  // whole one.
  damagedEnd.back()[damagedEnd.back().size() / 2] ^= 0x5a;
  cases.push_back({"damaged last page", joined(damagedEnd), pages.size() - 2,
                   ": the " + std::to_string(pages.back().size()) +
                       " bytes after its last whole page are damaged; the audio after that is missing"});
  for (const Case& c : cases) {
    const ReferenceDecode reference = decodeVariant(c.bytes);
    // The whole length is not known from a cut stream, so the summary line says an unknown number
    // more follows.
    const int64_t stop = granule(c.lastWholePage);
    EXPECT_EQ(reference.frames, stop) << c.name;
    check({c.name, c.bytes, {}, 1,
           {"the stream stops at " + seconds(stop) + c.how,
            "variant.wav holds " + std::to_string(stop) + " samples; the stream has " + std::to_string(stop) +
                " and an unknown number more"},
           reference.pcm});
  }
}

TEST_F(DamagedStream, ASeekIntoDamageSaysWhatItSkipped) {
  // Into a missing page: decoding starts after the hole, and the audio in between is lost.
  const size_t k = middle;
  const std::string holed = joined(pages, 0, k) + joined(pages, k + 1);
  // Halfway into the deleted page's span; lost is what remained after that point less what the
  // reference still decoded.
  const int64_t asked = (granule(k - 1) + granule(k)) / 2;
  ReferenceDecode reference = decodeVariant(holed, asked);
  int64_t lost = (kFrames - asked) - reference.frames;
  EXPECT_GT(lost, 0);
  check({"seek into a hole", holed, {"--start", std::to_string(asked)}, 1,
         {"at " + seconds(asked) + " (where decoding was asked to start): " + samples(lost) + " lost: 1 page missing",
          "variant.wav holds " + std::to_string(reference.frames) + " samples; the stream has " +
              std::to_string(kFrames - asked) + ": " + std::to_string(lost) + " lost"},
         reference.pcm});

  // Past the hole, nothing was lost.
  const int64_t after = granule(k + 2);
  reference = decodeVariant(holed, after);
  EXPECT_EQ(reference.frames, kFrames - after);
  check({"seek past a hole", holed, {"--start", std::to_string(after)}, 0, {}, reference.pcm});

  // Into a tail where every page but the last is damaged: nothing can be decoded from there.
  std::vector<std::string> tail = pages;
  // Pages from 60% of the way in up to the second-to-last are zeroed; the last is kept whole.
  const size_t first = pages.size() * 6 / 10;
  for (size_t i = first; i + 1 < pages.size(); ++i) tail[i] = std::string(pages[i].size(), '\0');
  const std::string bytes = joined(tail);
  const double askedSeconds = 3.2;
  const int64_t askedSample = static_cast<int64_t>(askedSeconds * kRate);
  // 3.2 s is sample 141120, which must fall past the last good page for the seek to land in the
  // damaged tail.
  ASSERT_GT(askedSample, granule(first - 1));
  reference = decodeVariant(bytes, -1, askedSeconds);
  EXPECT_EQ(reference.frames, 0);
  lost = kFrames - askedSample;
  check({"seek into a damaged tail", bytes, {"--start-time", "3.2"}, 1,
         {"at " + seconds(askedSample) + " (where decoding was asked to start): " + samples(lost) + " lost: " +
              std::to_string(pages.size() - 1 - first) + " pages damaged",
          "variant.wav holds 0 samples; the stream has " + std::to_string(lost) + ": " + std::to_string(lost) + " lost"},
         reference.pcm});
}

// A chained stream whose second link is mono is whole: its frames are counted as mono, and the
// stereo WAVE file has them on both channels.
TEST_F(DamagedStream, AChainedLinkWithAnotherChannelCountIsWhole) {
  std::vector<std::string> second = splitPages(encodedStream("mono", 1, kRate * 3 / 2, 8));
  ASSERT_FALSE(second.empty());
  // A serial one above the first link's makes the mono pages a new link of the chain.
  for (std::string& page : second) setSerial(page, firstSerial(*whole_) + 1);
  const ReferenceDecode mono = decodeVariant(joined(second));
  // One and a half seconds at 44100 Hz are 66150 frames.
  ASSERT_EQ(mono.frames, kRate * 3 / 2);
  std::string expected = reference_->pcm;
  // Each 2-byte mono sample is written twice, once for the left channel and once for the right.
  for (size_t i = 0; i + 1 < mono.pcm.size(); i += 2) expected += mono.pcm.substr(i, 2) + mono.pcm.substr(i, 2);
  check({"chained, mono second link", *whole_ + joined(second), {}, 0,
         {"from " + seconds(kFrames) + ": link 2 of the chained stream has 1 channel; variant.wav has it mixed to 2"},
         expected});
}

}  // namespace
