// cdxhost on Ogg files made elsewhere: by the reference encoder and the media converter's Vorbis
// encoder, with more than two channels, two tracks side by side, chains whose links share a serial
// number, and damaged headers. Each is checked against the reference decoder library decoding the
// same bytes, or against the known truth.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vorbisplug/ogg_page_edit.h"
#include "tests/vorbisplug/reference_tools.h"
#include "tests/vorbisplug/test_support.h"

using namespace codec_test;

namespace {

// One changed bit in the set-up header, checksums set again: the reference decoder refuses the
// file, stops with an error or decodes it; cdxhost never crashes, says what the reference cannot
// decode, and writes what it can, sample for sample.
TEST(OutsideFiles, ADamagedSetUpHeaderEndsTheStreamSaid) {
  sine("setup.wav", 44100, 2, 2);
  tool({"oggenc", "--quiet", "setup.wav", "-o", "setup.ogg"});
  std::vector<std::string> pages = splitPages(readFile("setup.ogg"));
  ASSERT_GT(pages.size(), 2u);
  // Page 2 holds the comment and set-up headers; the set-up header is its last packet.
  const std::string& headers = pages[1];
  const size_t segments = static_cast<unsigned char>(headers[26]);
  size_t commentEnds = 27 + segments;
  for (size_t s = 0; s < segments; ++s) {
    commentEnds += static_cast<unsigned char>(headers[27 + s]);
    if (static_cast<unsigned char>(headers[27 + s]) < 255) break;
  }
  int refused = 0, failed = 0, whole = 0;
  uint32_t state = 7;
  for (int variant = 0; variant < 40; ++variant) {
    state = state * 1664525u + 1013904223u;
    const size_t at = commentEnds + 7 + (state >> 8) % (headers.size() - commentEnds - 7);
    std::vector<std::string> changed = pages;
    changed[1][at] = static_cast<char>(changed[1][at] ^ (1 << (state >> 28) % 8));
    setOggChecksum(changed[1]);
    writeFile("flipped.ogg", joined(changed));
    SCOPED_TRACE("byte " + std::to_string(at));
    const Reference reference = referenceDecode("flipped.ogg");
    const RunResult result = cdxhost({"decode", "flipped.ogg", "flipped.wav"});
    if (!reference.opened) {
      ++refused;
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, lines("flipped.ogg", {"its set-up header is damaged (the decoder refuses it), so no audio "
                                                  "can be decoded"}));
      continue;
    }
    const Wave wave = readWave("flipped.wav");
    EXPECT_TRUE(wave.data == reference.pcm) << wave.data.size() << " bytes written, " << reference.pcm.size() << " decoded";
    if (reference.failure != 0) {
      ++failed;
      EXPECT_EQ(result.status, 1) << result.err;
      EXPECT_EQ(result.err, lines("flipped.ogg", {"from 0.000 s: the stream cannot be decoded: the decoder rejects its "
                                                  "set-up header; 88200 samples (2.000 s) lost",
                                                  "flipped.wav holds 0 samples; the stream has 88200: 88200 lost"}));
    } else {
      ++whole;
      EXPECT_EQ(result.status, 0) << result.err;
    }
  }
  EXPECT_GT(failed, 0) << "no variant reached the decoder's failure";
  EXPECT_GT(refused, 0);
  (void)whole;
}

// Vorbis fixes the order of 3 to 8 channels, WAVE names them by its mask: the converter encodes a
// WAVE file whose every channel plays alone for its own tenth of a second, and the decoded file
// has each channel where the mask puts it, sample for sample what the reference decoder gives.
TEST(OutsideFiles, ChannelsComeOutInWaveOrder) {
  struct Case { int channels; uint32_t mask; };
  const Case cases[] = {{3, 0x7}, {4, 0x33}, {5, 0x37}, {6, 0x3f}, {7, 0x70f}, {8, 0x63f}};
  constexpr int kRate = 48000, kSlot = kRate / 10;
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.channels) + " channels");
    const int frames = kSlot * (k.channels + 1);
    std::vector<int16_t> samples(static_cast<size_t>(frames) * k.channels);
    for (int c = 0; c < k.channels; ++c)
      for (int i = kSlot * c + kSlot / 4; i < kSlot * c + kSlot * 3 / 4; ++i)
        samples[static_cast<size_t>(i) * k.channels + c] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * 60 * i / kRate));
    // An extensible WAVE file names its speakers, so the converter knows the layout.
    const std::string data = pcmBytes(samples);
    auto put = [](uint32_t v, int n) {
      std::string s;
      for (int i = 0; i < n; ++i) s += static_cast<char>(v >> (8 * i) & 0xff);
      return s;
    };
    const std::string guid("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 16);
    writeFile("layout.wav", "RIFF" + put(60 + static_cast<uint32_t>(data.size()), 4) + "WAVEfmt " + put(40, 4) +
                                put(0xfffe, 2) + put(k.channels, 2) + put(kRate, 4) + put(kRate * k.channels * 2, 4) +
                                put(k.channels * 2, 2) + put(16, 2) + put(22, 2) + put(16, 2) + put(k.mask, 4) + guid +
                                "data" + put(static_cast<uint32_t>(data.size()), 4) + data);
    tool({"ffmpeg", "-v", "error", "-y", "-i", "layout.wav", "-c:a", "libvorbis", "layout.ogg"});
    const RunResult result = cdxhost({"decode", "layout.ogg", "layout-out.wav"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const Wave wave = readWave("layout-out.wav");
    EXPECT_EQ(wave.format, 0xfffe);
    EXPECT_EQ(wave.channels, k.channels);
    EXPECT_EQ(wave.mask, k.mask);
    const Reference reference = referenceDecode("layout.ogg");
    ASSERT_EQ(wave.data.size(), reference.pcm.size());
    const size_t decoded = wave.data.size() / (2 * static_cast<size_t>(k.channels));
    auto sample = [&](const std::string& pcm, size_t frame, int channel) {
      return static_cast<int16_t>(le(pcm, (frame * static_cast<size_t>(k.channels) + static_cast<size_t>(channel)) * 2, 2));
    };
    for (int c = 0; c < k.channels; ++c) {
      // Where its energy is: in its own slot.
      std::vector<double> energy(static_cast<size_t>(k.channels) + 1);
      for (size_t i = 0; i < decoded; ++i) energy[std::min(i / kSlot, energy.size() - 1)] += std::pow(sample(wave.data, i, c), 2);
      const size_t loudest = static_cast<size_t>(std::max_element(energy.begin(), energy.end()) - energy.begin());
      EXPECT_EQ(loudest, static_cast<size_t>(c)) << "WAVE channel " << c;
      // And some channel of the reference holds exactly its samples.
      bool matched = false;
      for (int r = 0; r < k.channels && !matched; ++r) {
        matched = true;
        for (size_t i = 0; i < decoded && matched; ++i) matched = sample(wave.data, i, c) == sample(reference.pcm, i, r);
      }
      EXPECT_TRUE(matched) << "WAVE channel " << c << " is no channel of the reference's";
    }
  }
}

// Two tracks side by side (stereo and mono, at one rate or two): the first is decoded as the
// reference decoder decodes it, and the other is said to be left out. Exit 0.
TEST(OutsideFiles, TracksSideBySideDecodeTheFirst) {
  sine("track-stereo.wav", 44100, 2, 1.5);
  for (const int monoRate : {44100, 22050}) {
    SCOPED_TRACE(monoRate);
    sine("track-mono.wav", monoRate, 1, 2);
    tool({"ffmpeg", "-v", "error", "-y", "-i", "track-stereo.wav", "-i", "track-mono.wav", "-map", "0", "-map", "1", "-c:a",
          "libvorbis", "tracks.ogg"});
    const RunResult result = cdxhost({"decode", "tracks.ogg", "tracks.wav"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, lines("tracks.ogg", {"it holds 2 Vorbis tracks side by side; tracks.wav has the first, and the "
                                               "other was left out"}));
    const Wave wave = readWave("tracks.wav");
    EXPECT_EQ(wave.channels, 2);
    EXPECT_TRUE(wave.data == oggdecRaw("tracks.ogg"));
    EXPECT_EQ(wave.data.size(), 66150u * 4);
    const RunResult info = cdxhost({"info", "tracks.ogg"});
    EXPECT_NE(info.out.find("samples: 66150\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("other track (not decoded): Vorbis, " + std::to_string(monoRate) + " Hz, mono"),
              std::string::npos) << info.out;
  }
}

// A start page after an end page begins a new link, whatever its serial: `cat a.ogg a.ogg`, and
// files from the converter in its exact mode, which writes serial 0, of two formats. Every sample
// of every link is there, each as its own file decodes. Exit 0, nothing said but the mixing.
TEST(OutsideFiles, ChainsWhoseLinksShareASerial) {
  // Links of several pages each: the reference decoder library gives nothing of a later link that
  // has a single page of audio, whatever its serial.
  sine("chain-a.wav", 44100, 2, 2.5);
  sine("chain-b.wav", 44100, 2, 1.7);
  sine("chain-m.wav", 44100, 1, 3);
  tool({"oggenc", "--quiet", "chain-a.wav", "-o", "chain-a.ogg"});
  for (const char* name : {"chain-b", "chain-m"})
    tool({"ffmpeg", "-v", "error", "-y", "-i", std::string(name) + ".wav", "-fflags", "+bitexact", "-c:a", "libvorbis",
          std::string(name) + ".ogg"});
  ASSERT_EQ(firstSerial(readFile("chain-b.ogg")), 0u);
  ASSERT_EQ(firstSerial(readFile("chain-m.ogg")), 0u);
  const std::string a = oggdecRaw("chain-a.ogg"), b = oggdecRaw("chain-b.ogg"), m = oggdecRaw("chain-m.ogg");
  std::string bThenMono = b;  // the mono link on both channels
  for (size_t i = 0; i + 1 < m.size(); i += 2) bThenMono += m.substr(i, 2) + m.substr(i, 2);
  struct Case { const char* name; std::string bytes; std::string pcm; std::vector<std::string> said; int64_t samples; };
  const Case cases[] = {
      {"a then a", readFile("chain-a.ogg") + readFile("chain-a.ogg"), a + a, {}, 220500},
      {"serial 0 twice", readFile("chain-b.ogg") + readFile("chain-b.ogg"), b + b, {}, 149940},
      {"serial 0, stereo then mono", readFile("chain-b.ogg") + readFile("chain-m.ogg"), bThenMono,
       {"from 1.700 s: link 2 of the chained stream has 1 channel; chain.wav has it mixed to 2"}, 207270},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    writeFile("chain.ogg", k.bytes);
    const RunResult result = cdxhost({"decode", "chain.ogg", "chain.wav"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, lines("chain.ogg", k.said));
    EXPECT_TRUE(readWave("chain.wav").data == k.pcm) << readWave("chain.wav").data.size() << " vs " << k.pcm.size();
    const RunResult info = cdxhost({"info", "chain.ogg"});
    EXPECT_NE(info.out.find("samples: " + std::to_string(k.samples) + "\n"), std::string::npos) << info.out;
  }
}

// info on a chain: the whole length, and every link with its own format and comments, each link
// from where the earlier ones have played. A first link captured from a live stream has positions
// that start late: that lead-in is no part of any link's time.
TEST(OutsideFiles, InfoShowsEveryLinkOfAChain) {
  sine("info-a.wav", 44100, 2, 2);
  sine("info-b.wav", 22050, 1, 3);
  tool({"oggenc", "--quiet", "-c", "TITLE=First", "info-a.wav", "-o", "info-a.ogg"});
  tool({"oggenc", "--quiet", "-c", "TITLE=Second", "-c", "ARTIST=Someone", "info-b.wav", "-o", "info-b.ogg"});
  std::vector<std::string> capture = splitPages(readFile("info-a.ogg"));
  for (size_t i = 2; i < capture.size(); ++i) setGranule(capture[i], granuleOf(capture[i]) + 1000000);
  struct Case {
    const char* name;
    std::string firstLink;
  };
  const Case cases[] = {{"as encoded", readFile("info-a.ogg")}, {"the first link a capture from sample 1000000", joined(capture)}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    writeFile("info-chain.ogg", k.firstLink + readFile("info-b.ogg"));
    const RunResult result = cdxhost({"info", "info-chain.ogg"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("channels: 2\nrate: 44100\nsamples: 154350\nseconds: 5.000\ncomments:\n  TITLE=First\n"
                              "links: 2\nlink 1: from 0.000 s, 88200 samples, 2.000 s\n"
                              "link 2: from 2.000 s, 66150 samples, 3.000 s\n  format: Vorbis, 22050 Hz, mono"),
              std::string::npos) << result.out;
    EXPECT_NE(result.out.find("  comments:\n    TITLE=Second\n    ARTIST=Someone\n"), std::string::npos) << result.out;
  }
}

// Damaged headers: a later link's or the first link's comment header, checksums set again.
TEST(OutsideFiles, DamagedHeadersAreToldPrecisely) {
  sine("head-a.wav", 44100, 2, 2);
  sine("head-b.wav", 44100, 2, 1.5);
  tool({"oggenc", "--quiet", "head-a.wav", "-o", "head-a.ogg"});
  tool({"oggenc", "--quiet", "head-b.wav", "-o", "head-b.ogg"});
  std::vector<std::string> b = splitPages(readFile("head-b.ogg"));
  const size_t vendor = b[1].find("vorbis", 27 + static_cast<unsigned char>(b[1][26])) + 6;
  b[1][vendor + 2] = '\x7f';  // the vendor length runs past the packet
  setOggChecksum(b[1]);
  const std::string a = readFile("head-a.ogg");

  writeFile("later.ogg", a + joined(b));
  RunResult result = cdxhost({"decode", "later.ogg", "later.wav"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, lines("later.ogg", {"from 2.000 s: link 2 of the chained stream cannot be decoded: its comment "
                                            "header is damaged; 66150 samples (1.500 s) lost",
                                            "later.wav holds 88200 samples; the stream has 154350: 66150 lost"}));
  EXPECT_TRUE(readWave("later.wav").data == oggdecRaw("head-a.ogg")) << "the first link, whole";

  writeFile("first.ogg", joined(b));
  result = cdxhost({"decode", "first.ogg", "first.wav"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, lines("first.ogg", {"its comment header is damaged, and the decoder cannot read the stream "
                                            "without it"}));
  result = cdxhost({"info", "first.ogg"});
  EXPECT_EQ(result.status, 1);
}

}  // namespace
