// cdxhost as a user runs it: the plug-in's formats, encoding, decoding, inspection and errors.
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vorbisplug/test_support.h"

using namespace codec_test;

namespace {

RunResult cdxhost(std::vector<std::string> args) {
  args.insert(args.begin(), CDXHOST_PATH);
  return run(args);
}

std::string wavData(const std::string& wav) { return wav.size() > 44 ? wav.substr(44) : std::string(); }

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

TEST(Cdxhost, ListsTheCodecAndEveryPreset) {
  const RunResult result = cdxhost({"formats"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out.rfind("codec: Vorbis (.ogg)\n", 0), 0u) << result.out;
  EXPECT_NE(result.out.find("\n   6* Vorbis 1.0, 44100Hz, stereo, 128kbps (0.4q) VBR\n"), std::string::npos);
  EXPECT_NE(result.out.find("\n  17* Vorbis 1.0, 44100Hz, mono, 75kbps (0.4q) VBR\n"), std::string::npos);
  EXPECT_NE(result.out.find("\n  33  Vorbis 1.0, 22050Hz, stereo, 32kbps (-0.1q) VBR\n"), std::string::npos);
  EXPECT_NE(result.out.find("\n  93  Vorbis 1.0, 8000Hz, mono, 8kbps (-0.1q) VBR\n"), std::string::npos);
  size_t rows = 0;
  for (size_t pos = 0; (pos = result.out.find("Vorbis 1.0,", pos)) != std::string::npos; ++pos) ++rows;
  EXPECT_EQ(rows, 94u);
}

TEST(Cdxhost, EncodesDecodesAndShowsWhatAFileHolds) {
  writeWav("in.wav", 44100, 2, makeSine(44100, 2, 66150, 440));
  RunResult result = cdxhost({"encode", "in.wav", "out.ogg", "--quality", "0.5", "--comment", "title=Luma",
                              "--comment", "ARTIST=Brook", "--comment", "remark"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(run({"vorbiscomment", "-l", "out.ogg"}).out, "TITLE=Luma\nARTIST=Brook\nremark\n");

  result = cdxhost({"info", "out.ogg"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("channels: 2\nrate: 44100\nsamples: 66150\nseconds: 1.500\n"), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("comments:\n  remark\n  TITLE=Luma\n"), std::string::npos) << result.out;

  ASSERT_EQ(run({"oggdec", "--quiet", "-R", "-o", "reference.raw", "out.ogg"}).status, 0);
  const std::string reference = readFile("reference.raw");
  ASSERT_EQ(reference.size(), 66150u * 4);

  struct Case { std::vector<std::string> seek; size_t fromSample; };
  const Case cases[] = {{{}, 0}, {{"--start", "1000"}, 1000}, {{"--start-time", "0.5"}, 22050},
                        {{"--start", "66150"}, 66150}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.fromSample);
    std::vector<std::string> args = {"decode", "out.ogg", "back.wav"};
    args.insert(args.end(), k.seek.begin(), k.seek.end());
    result = cdxhost(args);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(wavData(readFile("back.wav")) == reference.substr(k.fromSample * 4));
    const RunResult soxi = run({"soxi", "-s", "back.wav"});
    EXPECT_EQ(soxi.out, std::to_string(66150 - k.fromSample) + "\n") << "a well-formed WAVE header";
  }
}

TEST(Cdxhost, PresetsMustFitTheInput) {
  writeWav("mono22.wav", 22050, 1, makeSine(22050, 1, 22050, 300));
  RunResult result = cdxhost({"encode", "mono22.wav", "p.ogg", "--preset", "40"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(run({"ogginfo", "p.ogg"}).out.find("Rate: 22050"), std::string::npos);

  result = cdxhost({"encode", "mono22.wav", "p6.ogg", "--preset", "6"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("preset 6 is 44100 Hz with 2 channel(s)"), std::string::npos) << result.err;
  EXPECT_FALSE(exists("p6.ogg"));

  // A rate no preset has takes the quality of the presets and the input's rate.
  writeWav("48k.wav", 48000, 2, makeSine(48000, 2, 24000, 300));
  result = cdxhost({"encode", "48k.wav", "48k.ogg", "--quality", "0.2"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(run({"soxi", "-r", "48k.ogg"}).out, "48000\n");
}

TEST(Cdxhost, BadArgumentsAndFilesGetClearErrors) {
  writeWav("ok.wav", 8000, 1, makeSine(8000, 1, 800, 300));
  writeFile("text.txt", "not a sound\n");
  writeFile("keep.ogg", "keep me");
  std::string eightBit = readFile("ok.wav");
  eightBit[34] = 8;  // bits per sample
  writeFile("eight-bit.wav", eightBit);
  writeWav("six.wav", 8000, 6, std::vector<int16_t>(600));
  ASSERT_EQ(cdxhost({"encode", "ok.wav", "ok.ogg"}).status, 0);

  struct Case { std::vector<std::string> args; int status; const char* message; };
  const Case cases[] = {
      {{}, 2, "usage:"},
      {{"transcode", "a", "b"}, 2, "unknown command transcode"},
      {{"encode", "ok.wav"}, 2, "encode takes 2 file name(s)"},
      {{"encode", "ok.wav", "x.ogg", "--quality", "2"}, 2, "--quality needs a number from -0.1 to 1.0"},
      {{"encode", "ok.wav", "x.ogg", "--quality", "0.45"}, 1, "quality 0.45 is not offered"},
      {{"encode", "ok.wav", "x.ogg", "--quality"}, 2, "--quality needs"},
      {{"encode", "ok.wav", "x.ogg", "--preset", "94"}, 1, "there is no preset 94"},
      {{"encode", "ok.wav", "x.ogg", "--preset", "-1"}, 2, "--preset needs a preset number"},
      {{"encode", "ok.wav", "x.ogg", "--preset", "6", "--quality", "0.4"}, 2, "either --quality or --preset"},
      {{"encode", "ok.wav", "x.ogg", "--start", "5"}, 2, "unknown option --start for encode"},
      {{"encode", "missing.wav", "x.ogg"}, 1, "missing.wav: No such file or directory"},
      {{"encode", "text.txt", "x.ogg"}, 1, "text.txt: not a RIFF WAVE file"},
      {{"encode", "eight-bit.wav", "x.ogg"}, 1, "only 16-bit PCM"},
      {{"encode", "six.wav", "x.ogg"}, 1, "cannot encode 8000 Hz with 6 channels"},
      {{"encode", "ok.wav", "no-folder/x.ogg"}, 1, "no-folder/x.ogg: cannot create the file"},
      {{"decode", "ok.ogg", "x.wav", "--start", "-3"}, 2, "--start needs a sample number"},
      {{"decode", "ok.ogg", "x.wav", "--start-time", "nan"}, 2, "--start-time needs a number of seconds"},
      {{"decode", "ok.ogg", "x.wav", "--start-time", "1e9"}, 1, "cannot seek to 1000000000.000 s"},
      {{"decode", "ok.ogg", "x.wav", "--start", "801"}, 1, "cannot seek to sample 801 (the stream has 800 samples)"},
      {{"decode", "ok.ogg", "x.wav", "--start", "1", "--start-time", "0"}, 2, "either --start or --start-time"},
      {{"decode", "text.txt", "x.wav"}, 1, "text.txt: not an Ogg Vorbis stream"},
      {{"decode", "missing.ogg", "x.wav"}, 1, "missing.ogg: cannot open the file"},
      {{"info", "ok.wav"}, 1, "ok.wav: not an Ogg Vorbis stream"},
      {{"--plugin", "./no-such-plugin.so", "formats"}, 1, "cannot load the codec plug-in ./no-such-plugin.so"},
      {{"--plugin", "/lib/x86_64-linux-gnu/libm.so.6", "formats"}, 1, "is not a codec plug-in"},
  };
  for (const Case& k : cases) {
    std::string command;
    for (const std::string& arg : k.args) command += arg + " ";
    SCOPED_TRACE(command);
    const RunResult result = cdxhost(k.args);
    EXPECT_EQ(result.status, k.status);
    EXPECT_NE(result.err.find(k.message), std::string::npos) << result.err;
    EXPECT_FALSE(exists("x.ogg") || exists("x.wav")) << "no output left behind";
  }
  EXPECT_EQ(readFile("keep.ogg"), "keep me");
}

}  // namespace
