// The plug-in against Debian's independent tools: vorbis-tools (oggenc, oggdec,
// vorbiscomment), ffmpeg/ffprobe and sox/soxi, on sounds made here.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vorbisplug/test_support.h"

using namespace codec_test;

namespace {

// Bound while the test binary starts up, so the plug-in is loaded before any test runs; only the
// lengths test calls the table through it directly, without the owning wrappers.
const CodecInterface& c = codec();

// One test sound, used as the suite's parameter: noise picks seeded noise over a 440 Hz sine, and
// quality is on the plug-in's scale, which oggencQuality turns into oggenc's.
struct Sound {
  const char* name;
  int rate;
  int channels;
  float quality;
  double seconds;
  bool noise;
};

// Long enough for many pages, short enough to keep the suite quick.
const Sound kSounds[] = {
    {"sine-stereo-44k", 44100, 2, 0.4f, 3.0, false},
    {"noise-mono-22k", 22050, 1, 0.1f, 2.0, true},
    {"noise-stereo-44k", 44100, 2, 0.7f, 2.0, true},
    {"noise-stereo-8k", 8000, 2, -0.1f, 4.0, true},
};

// Truncates to whole frames, e.g. 3.0 s at 44100 Hz is 132300 frames; the fixed seed 42 gives
// every test the same noise, so files made by different tools can be compared sample for sample.
std::vector<int16_t> samplesOf(const Sound& sound) {
  const int frames = static_cast<int>(sound.seconds * sound.rate);
  return sound.noise ? makeNoise(sound.channels, frames, 42) : makeSine(sound.rate, sound.channels, frames, 440);
}

// Scales by ten and rounds, e.g. 0.4f gives "4", 0.7f gives "7" and -0.1f gives "-1".
std::string oggencQuality(float quality) { return std::to_string(std::lround(quality * 10)); }

// EXPECT rather than ASSERT, so a failing tool is reported with its stderr while the test goes on
// to its other checks.
RunResult mustRun(const std::vector<std::string>& args) {
  RunResult result = run(args);
  EXPECT_EQ(result.status, 0) << args[0] << ": " << result.err;
  return result;
}

// Raw samples without a WAV header; the output name is built from the input's name, so each test's
// files stay apart.
std::string oggdecRaw(const std::string& ogg) {
  const std::string raw = ogg + ".oggdec.raw";
  mustRun({"oggdec", "--quiet", "-R", "-o", raw, ogg});
  return readFile(raw);
}

// Pages of a stream after its two header pages.
int audioPages(const std::string& ogg) {
  int pages = 0;
  // Each page's length is its 27-byte header, plus the segment count held at byte 26, plus the sum
  // of the lacing values, e.g. 3 segments of 255, 255 and 10 make 27 + 3 + 520 = 550 bytes; the
  // loop stops once fewer than 27 bytes remain.
  for (size_t pos = 0; pos + 27 <= ogg.size(); ++pages) {
    const size_t segments = static_cast<unsigned char>(ogg[pos + 26]);
    size_t body = 0;
    for (size_t i = 0; i < segments && pos + 27 + i < ogg.size(); ++i) body += static_cast<unsigned char>(ogg[pos + 27 + i]);
    pos += 27 + segments + body;
  }
  // An empty string gives -2.
  return pages - 2;
}

// Tool output ends in a newline; stripping it lets the output be compared with to_string and read
// by strtod.
std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

class ToolsTest : public testing::TestWithParam<Sound> {};

TEST_P(ToolsTest, PluginFilesDecodeElsewhereToEverySampleWithTheirComments) {
  const Sound& sound = GetParam();
  const std::string ogg = std::string(sound.name) + ".ogg";
  const auto samples = samplesOf(sound);
  // Expected raw size is frames × channels × 2 bytes of 16-bit PCM, e.g. 132300 × 2 × 2 = 529200
  // for the stereo sine.
  const size_t frames = samples.size() / static_cast<size_t>(sound.channels);
  Format format(formatFor(sound.quality, sound.rate, sound.channels));
  // The comments include one with no '=' and one whose value holds '='; vorbiscomment must list
  // all four verbatim and in order.
  encodeToFile(ogg, format.get(), samples, 16384,
               {"TITLE=Brook theme", "ARTIST=Luma", "a bare remark", "DESCRIPTION=line with = sign"});

  const std::string viaOggdec = oggdecRaw(ogg);
  EXPECT_EQ(viaOggdec.size(), frames * sound.channels * 2) << "oggdec's sample count";
  // ffmpeg trims the end of a stream only from a page after its first audio page.
  ASSERT_GT(audioPages(readFile(ogg)), 1) << "the sound must be longer for the ffmpeg check";
  const std::string ffmpegRaw = ogg + ".ffmpeg.raw";
  mustRun({"ffmpeg", "-v", "error", "-y", "-i", ogg, "-f", "s16le", "-acodec", "pcm_s16le", ffmpegRaw});
  EXPECT_EQ(readFile(ffmpegRaw).size(), frames * sound.channels * 2) << "ffmpeg's sample count";
  EXPECT_EQ(decodeWithPlugin(ogg), viaOggdec) << "the plug-in reads back what oggdec reads";

  const RunResult comments = mustRun({"vorbiscomment", "-l", ogg});
  EXPECT_EQ(comments.out, "TITLE=Brook theme\nARTIST=Luma\na bare remark\nDESCRIPTION=line with = sign\n");
}

TEST_P(ToolsTest, OggencFilesDecodeThroughThePluginAsOggdecDecodesThem) {
  const Sound& sound = GetParam();
  const std::string wav = std::string(sound.name) + ".wav";
  const std::string ogg = std::string(sound.name) + ".oggenc.ogg";
  writeWav(wav, sound.rate, sound.channels, samplesOf(sound));
  mustRun({"oggenc", "--quiet", "-q", oggencQuality(sound.quality), "-o", ogg, wav});
  const std::string reference = oggdecRaw(ogg);
  ASSERT_FALSE(reference.empty());
  EXPECT_TRUE(decodeWithPlugin(ogg) == reference) << "plug-in decode differs from oggdec -R";
  // A read capacity of 1001 bytes makes the reads end at varied points in the stream, and the
  // decoded audio must still be the same.
  EXPECT_TRUE(decodeWithPlugin(ogg, 1001) == reference) << "with odd read sizes too";
}

TEST_P(ToolsTest, SameQualityInOggencsChunksGivesOggencsAudio) {
  const Sound& sound = GetParam();
  const std::string wav = std::string(sound.name) + ".same.wav";
  const std::string reference = std::string(sound.name) + ".same.oggenc.ogg";
  const std::string ours = std::string(sound.name) + ".same.ogg";
  const auto samples = samplesOf(sound);
  writeWav(wav, sound.rate, sound.channels, samples);
  mustRun({"oggenc", "--quiet", "-q", oggencQuality(sound.quality), "-o", reference, wav});
  Format format(formatFor(sound.quality, sound.rate, sound.channels));
  // The chunk size is matched to the one the name gives for oggenc's reads, since the decoded
  // audio is expected to equal oggenc's exactly.
  const int oggencReadFrames = 1024;
  writeFile(ours, encodeInMemory(format.get(), samples, oggencReadFrames));

  const std::string expected = oggdecRaw(reference);
  ASSERT_FALSE(expected.empty());
  EXPECT_TRUE(oggdecRaw(ours) == expected) << "decoded audio differs from oggenc's";
  const double ourSize = static_cast<double>(readFile(ours).size());
  const double theirSize = static_cast<double>(readFile(reference).size());
  // Allows 1% of oggenc's size either way, e.g. ±500 bytes on a 50000-byte file.
  EXPECT_NEAR(ourSize, theirSize, theirSize * 0.01) << "output size against oggenc's";
}

TEST_P(ToolsTest, LengthsMatchSoxiAndFfprobe) {
  const Sound& sound = GetParam();
  const std::string ogg = std::string(sound.name) + ".lengths.ogg";
  Format format(formatFor(sound.quality, sound.rate, sound.channels));
  encodeToFile(ogg, format.get(), samplesOf(sound), 16384);

  int err = -1;
  // Opened as a raw pointer through the table and closed right after the totals are read.
  VorbisDecoder* decoder = c.decoderOpenFile(ogg.c_str(), SAMPLE_FORMAT_PCM16, &err);
  ASSERT_NE(decoder, nullptr);
  const int64_t samples = c.decoderPcmTotal(decoder);
  const double seconds = c.decoderTimeTotal(decoder);
  c.decoderClose(decoder);

  // Per-channel frames, e.g. 4.0 s at 8000 Hz gives 32000; every row's seconds × rate is whole, so
  // this agrees with the truncation in samplesOf.
  EXPECT_EQ(samples, std::llround(sound.seconds * sound.rate));
  EXPECT_EQ(trimmed(mustRun({"soxi", "-s", ogg}).out), std::to_string(samples));
  // soxi -D prints the duration in seconds, which must agree with the plug-in's decoderTimeTotal
  // to within a microsecond.
  EXPECT_NEAR(std::strtod(trimmed(mustRun({"soxi", "-D", ogg}).out).c_str(), nullptr), seconds, 1e-6);
  const RunResult probe = mustRun({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                   "stream=duration_ts,time_base", "-of", "default=noprint_wrappers=1", ogg});
  // With a time base of 1/rate, duration_ts counts sample frames, so it must equal
  // decoderPcmTotal.
  EXPECT_NE(probe.out.find("time_base=1/" + std::to_string(sound.rate)), std::string::npos) << probe.out;
  EXPECT_NE(probe.out.find("duration_ts=" + std::to_string(samples)), std::string::npos) << probe.out;
}

INSTANTIATE_TEST_SUITE_P(Sounds, ToolsTest, testing::ValuesIn(kSounds),
                         [](const testing::TestParamInfo<Sound>& info) {
                           // GoogleTest allows only letters, digits and underscores in parameter
                           // names, so the dashes in the sound names become underscores.
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

}  // namespace
