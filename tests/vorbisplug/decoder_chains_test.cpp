// Chained files through the plug-in's decoder where the decoding library, left to itself, refuses
// the whole file (and leaks what it gathered) or cannot find a link's headers: a later link whose
// headers are damaged, stray start pages inside a link, another stream beside a link or between
// two. The decoder reads the links before a damaged one, says where it ended, and goes on seeking;
// the other pages cost nothing.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vorbisplug/ogg_page_edit.h"
#include "tests/vorbisplug/test_support.h"

using namespace codec_test;

namespace {

const CodecInterface& c = codec();

constexpr int kRate = 44100;
constexpr int kFrameBytes = 4;

// A link of a chain: sine and noise, 1.5 s (several pages of audio) of stereo at 44100 Hz unless
// told.
std::vector<std::string> link(const std::string& name, double frequency, int frames = kRate * 3 / 2, int rate = kRate,
                              int channels = 2) {
  Format format(rate == kRate && channels == 2 ? presetFormat(6) : formatFor(0.4f, rate, channels));
  auto samples = makeSine(rate, channels, frames, frequency);
  const auto noise = makeNoise(channels, frames, static_cast<uint32_t>(frequency));
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(samples[i] / 2 + noise[i] / 4);
  encodeToFile(name, format.get(), samples, 16384);
  return splitPages(readFile(name));
}

// The packet that begins with this header type and "vorbis" on the link's second page.
size_t headerPacket(const std::string& page, char type) {
  return page.find(std::string(1, type) + "vorbis", 27 + static_cast<unsigned char>(page[26]));
}

void damageComments(std::vector<std::string>& pages) {
  const size_t comments = headerPacket(pages[1], 3);
  ASSERT_NE(comments, std::string::npos);
  pages[1][comments + 7 + 3] = '\x7f';  // the vendor text runs far past the packet
  setOggChecksum(pages[1]);
}

void damageSetUp(std::vector<std::string>& pages) {
  const size_t setUp = headerPacket(pages[1], 5);
  ASSERT_NE(setUp, std::string::npos);
  ASSERT_EQ(pages[1].compare(setUp + 8, 3, "BCV"), 0) << "the first codebook's sync pattern";
  pages[1][setUp + 8] = 'X';
  setOggChecksum(pages[1]);
}

// A link of headers only, that ends there: the header pages of a link with the last one marked as
// the stream's end.
std::string emptyLink(const std::vector<std::string>& pages) {
  std::string link;
  for (size_t i = 0; i < pages.size() && granuleOf(pages[i]) == 0; ++i) link += pages[i];
  std::vector<std::string> headers = splitPages(link);
  headers.back()[5] = static_cast<char>(headers.back()[5] | 4);
  setOggChecksum(headers.back());
  return joined(headers);
}

std::string readAll(VorbisDecoder* decoder) {
  std::string pcm;
  std::vector<char> buffer(65536);
  for (int got; (got = c.decoderRead(decoder, buffer.data(), static_cast<int>(buffer.size()))) > 0;)
    pcm.append(buffer.data(), static_cast<size_t>(got));
  return pcm;
}

class DecoderChains : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The last is short: one page of audio.
    links_ = new std::vector<std::vector<std::string>>{link("chain-a.ogg", 330), link("chain-b.ogg", 550),
                                                       link("chain-c.ogg", 770), link("chain-d.ogg", 990, kRate / 10)};
    decoded_ = new std::vector<std::string>{decodeWithPlugin("chain-a.ogg"), decodeWithPlugin("chain-b.ogg"),
                                            decodeWithPlugin("chain-c.ogg"), decodeWithPlugin("chain-d.ogg")};
  }
  static void TearDownTestSuite() {
    delete links_;
    delete decoded_;
  }
  static const std::vector<std::string>& pages(size_t link) { return (*links_)[link]; }
  static const std::string& decoded(size_t link) { return (*decoded_)[link]; }

  static std::vector<std::vector<std::string>>* links_;
  static std::vector<std::string>* decoded_;
};
std::vector<std::vector<std::string>>* DecoderChains::links_ = nullptr;
std::vector<std::string>* DecoderChains::decoded_ = nullptr;

// A later link whose headers are damaged is passed over, its positions with it, and every other
// link is decoded whole. Where it is the last, a seek to a negative position tells, once the
// reading came to its end, that the stream ended at a link that cannot be decoded, and the position
// stays where the decoded audio ended; seeking still works.
TEST_F(DecoderChains, ALaterLinkWithDamagedHeadersIsPassedOver) {
  ASSERT_GT(pages(0).size(), 4u);
  struct Case {
    const char* name;
    size_t links;
    size_t damaged;
    std::function<void(std::vector<std::string>&)> damage;
  };
  const Case cases[] = {{"second link's comment header", 2, 1, damageComments},
                        {"third link's set-up header", 3, 2, damageSetUp},
                        {"middle link's set-up header", 3, 1, damageSetUp}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::string file, whole;
    int64_t end = 0;
    for (size_t i = 0; i < k.links; ++i) {
      std::vector<std::string> link = pages(i);
      if (i == k.damaged) {
        k.damage(link);
        if (i + 1 < k.links) end += granuleOf(link.back());
      } else {
        whole += decoded(i);
        end += static_cast<int64_t>(decoded(i).size() / kFrameBytes);
      }
      file += joined(link);
    }
    writeFile("chain.ogg", file);
    const bool last = k.damaged + 1 == k.links;

    int err = -1;
    Decoder decoder(c.decoderOpenFile("chain.ogg", SAMPLE_FORMAT_PCM16, &err));
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(c.decoderPcmTotal(decoder.get()), static_cast<int64_t>(decoded(0).size() / kFrameBytes));
    EXPECT_EQ(c.decoderSeekPcm(decoder.get(), -1), DECODER_SEEK_INVALID) << "nothing read yet";
    EXPECT_TRUE(readAll(decoder.get()) == whole);
    EXPECT_EQ(c.decoderPcmTell(decoder.get()), end);
    EXPECT_EQ(c.decoderSeekPcm(decoder.get(), -1), last ? DECODER_ENDED_AT_REFUSED_LINK : DECODER_SEEK_INVALID);
    ASSERT_EQ(c.decoderSeekPcm(decoder.get(), 1000), 0);
    EXPECT_TRUE(readAll(decoder.get()) == whole.substr(1000 * kFrameBytes));
  }
}

// Start pages of other streams inside the first link of a chain: the library would take one for
// the next link and refuse the file. However many there are, every sample of both links is
// decoded, and the stream ends as a whole one does.
TEST_F(DecoderChains, StrayStartPagesInsideALinkCostNothing) {
  for (const uint32_t strays : {0u, 1u, 100u}) {
    SCOPED_TRACE(std::to_string(strays) + " stray start pages");
    std::vector<std::string> first = pages(0);
    for (uint32_t i = 0; i < strays; ++i) {
      std::string start = pages(2)[0];
      setSerial(start, firstSerial(pages(0)[0]) + firstSerial(pages(1)[0]) + 7 + i);
      first.insert(first.begin() + 3, start);
    }
    writeFile("chain.ogg", joined(first) + joined(pages(1)));
    int err = -1;
    Decoder decoder(c.decoderOpenFile("chain.ogg", SAMPLE_FORMAT_PCM16, &err));
    ASSERT_NE(decoder, nullptr);
    EXPECT_TRUE(readAll(decoder.get()) == decoded(0) + decoded(1));
    EXPECT_EQ(c.decoderSeekPcm(decoder.get(), -1), DECODER_SEEK_INVALID);
  }
}

// A stream that is not Vorbis, as the start page of a link of its own between two links, or beside
// the Vorbis stream with a long run of its pages among the Vorbis header pages (as a video stream's
// header carrying a long tag puts them) or between the headers and the only page of audio of a
// short link, first or later in the chain. Its pages are left out and every sample of the Vorbis
// links is decoded.
TEST_F(DecoderChains, AnotherStreamBesideOrBetweenLinksIsLeftOut) {
  constexpr size_t kShort = 3;
  ASSERT_EQ(pages(kShort).size(), 3u) << "headers, headers, audio";
  const uint32_t other = firstSerial(pages(0)[0]) + firstSerial(pages(1)[0]) + 99;
  std::string otherStart = pages(2)[0];
  const size_t signature = otherStart.find("vorbis");
  ASSERT_NE(signature, std::string::npos);
  otherStart[signature] = 'V';  // no Vorbis stream any more
  setSerial(otherStart, other);
  std::string otherPages;
  while (otherPages.size() < 100000) {
    for (size_t i = 1; i < pages(2).size(); ++i) {
      std::string page = pages(2)[i];
      setSerial(page, other);
      otherPages += page;
    }
  }
  // A link with the other stream's start page after its own and the run after its page number
  // `after`.
  auto beside = [&](size_t link, size_t after) {
    return pages(link)[0] + otherStart + joined(pages(link), 1, after + 1) + otherPages + joined(pages(link), after + 1);
  };
  struct Case {
    const char* name;
    std::string file;
    std::string pcm;
  };
  const Case cases[] = {
      {"a link of another stream between two", joined(pages(0)) + otherStart + otherPages + joined(pages(1)),
       decoded(0) + decoded(1)},
      {"among the first link's headers", beside(0, 0) + joined(pages(1)), decoded(0) + decoded(1)},
      {"among the second link's headers", joined(pages(0)) + beside(1, 0), decoded(0) + decoded(1)},
      {"before a short link's audio", beside(kShort, 1), decoded(kShort)},
      {"before a short first link's audio", beside(kShort, 1) + joined(pages(1)), decoded(kShort) + decoded(1)},
      {"before a short second link's audio", joined(pages(0)) + beside(kShort, 1), decoded(0) + decoded(kShort)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    writeFile("chain.ogg", k.file);
    int err = -1;
    Decoder decoder(c.decoderOpenFile("chain.ogg", SAMPLE_FORMAT_PCM16, &err));
    ASSERT_NE(decoder, nullptr);
    EXPECT_TRUE(readAll(decoder.get()) == k.pcm);
    EXPECT_EQ(c.decoderSeekPcm(decoder.get(), -1), DECODER_SEEK_INVALID);
    const int64_t nearTheEnd = static_cast<int64_t>(k.pcm.size() / kFrameBytes) - 1000;
    ASSERT_EQ(c.decoderSeekPcm(decoder.get(), nearTheEnd), 0);
    EXPECT_TRUE(readAll(decoder.get()) == k.pcm.substr(static_cast<size_t>(nearTheEnd) * kFrameBytes));
  }
}

// A long run of bytes that are no page among a later link's header pages, or between its headers
// and its only page of audio: the library would refuse the link (and the whole file) or drop its
// audio. Every sample of both links is decoded.
TEST_F(DecoderChains, DamagedBytesInALinksStartCostNothing) {
  constexpr size_t kShort = 3;
  const std::string damage(100000, 'x');
  for (const size_t second : {size_t{1}, kShort}) {
    for (size_t after = 0; after + 1 < pages(second).size() && after < 2; ++after) {
      SCOPED_TRACE("link " + std::to_string(second) + ", damage after page " + std::to_string(after));
      writeFile("chain.ogg", joined(pages(0)) + joined(pages(second), 0, after + 1) + damage +
                                 joined(pages(second), after + 1));
      int err = -1;
      Decoder decoder(c.decoderOpenFile("chain.ogg", SAMPLE_FORMAT_PCM16, &err));
      ASSERT_NE(decoder, nullptr);
      EXPECT_TRUE(readAll(decoder.get()) == decoded(0) + decoded(second));
      EXPECT_EQ(c.decoderSeekPcm(decoder.get(), -1), DECODER_SEEK_INVALID);
    }
  }
}

// A link whose only page of audio is also its end page, with another link after it: first, in
// the middle, last, two in a row, mono or at another rate. Opening, the library reads that page
// and, the link over, goes on into the next one: every sample of every link is decoded, each as
// its own file decodes, and seeks into the short link land where asked.
TEST_F(DecoderChains, ALinkWhoseOnlyPageOfAudioEndsItIsDecoded) {
  constexpr size_t kShort = 3;
  ASSERT_EQ(pages(kShort).size(), 3u) << "headers, headers, audio";
  const std::vector<std::string> mono = link("short-mono.ogg", 440, kRate / 100, kRate, 1);
  const std::vector<std::string> slow = link("short-22050.ogg", 660, 22050 / 100, 22050, 1);
  ASSERT_EQ(mono.size(), 3u);
  ASSERT_EQ(slow.size(), 3u);
  const std::string monoPcm = decodeWithPlugin("short-mono.ogg"), slowPcm = decodeWithPlugin("short-22050.ogg");
  const std::string a = joined(pages(0)), b = joined(pages(1)), tiny = joined(pages(kShort));
  struct Case {
    const char* name;
    std::string file;
    std::string pcm;
    int64_t firstLinkFrames;
    int firstLinkFrameBytes;
  };
  const int64_t shortFrames = static_cast<int64_t>(decoded(kShort).size() / kFrameBytes);
  const int64_t aFrames = static_cast<int64_t>(decoded(0).size() / kFrameBytes);
  const Case cases[] = {
      {"first", tiny + b, decoded(kShort) + decoded(1), shortFrames, kFrameBytes},
      {"in the middle", a + tiny + b, decoded(0) + decoded(kShort) + decoded(1), aFrames, kFrameBytes},
      {"last", a + tiny, decoded(0) + decoded(kShort), aFrames, kFrameBytes},
      {"two in a row first", tiny + tiny + b, decoded(kShort) + decoded(kShort) + decoded(1), shortFrames, kFrameBytes},
      {"two in a row in the middle", a + tiny + tiny + b, decoded(0) + decoded(kShort) + decoded(kShort) + decoded(1),
       aFrames, kFrameBytes},
      {"only short links", tiny + tiny, decoded(kShort) + decoded(kShort), shortFrames, kFrameBytes},
      {"mono first", joined(mono) + b, monoPcm + decoded(1), static_cast<int64_t>(monoPcm.size() / 2), 2},
      {"mono in the middle", a + joined(mono) + b, decoded(0) + monoPcm + decoded(1), aFrames, kFrameBytes},
      {"22050 Hz first", joined(slow) + b, slowPcm + decoded(1), static_cast<int64_t>(slowPcm.size() / 2), 2},
      {"22050 Hz in the middle", a + joined(slow) + b, decoded(0) + slowPcm + decoded(1), aFrames, kFrameBytes},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    writeFile("chain.ogg", k.file);
    int err = -1;
    Decoder decoder(c.decoderOpenFile("chain.ogg", SAMPLE_FORMAT_PCM16, &err));
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(c.decoderPcmTell(decoder.get()), 0) << "nothing read yet";
    EXPECT_EQ(c.decoderPcmTotal(decoder.get()), k.firstLinkFrames);
    const std::string pcm = readAll(decoder.get());
    EXPECT_TRUE(pcm == k.pcm) << pcm.size() << " bytes, the truth " << k.pcm.size();
    EXPECT_EQ(c.decoderSeekPcm(decoder.get(), -1), DECODER_SEEK_INVALID);
    // Back into the first link, a few samples from its start.
    ASSERT_EQ(c.decoderSeekPcm(decoder.get(), 100), 0);
    EXPECT_EQ(c.decoderPcmTell(decoder.get()), 100);
    EXPECT_TRUE(readAll(decoder.get()) == k.pcm.substr(100 * static_cast<size_t>(k.firstLinkFrameBytes)));
  }
}

// Links of headers only between two links: they hold no audio, and the library, looking for their
// first position, would run into the next link and refuse the file. Every sample of the links
// around them is decoded; many of them (more than the decoder once took) cost nothing either.
TEST_F(DecoderChains, LinksWithNoAudioCostNothing) {
  const std::string empty = emptyLink(pages(2));
  ASSERT_LT(empty.size(), joined(pages(2)).size());
  for (const int count : {1, 2, 50, 5000}) {
    SCOPED_TRACE(std::to_string(count) + " links with no audio");
    std::string file = joined(pages(0));
    for (int i = 0; i < count; ++i) file += empty;
    writeFile("chain.ogg", file + joined(pages(1)));
    int err = -1;
    Decoder decoder(c.decoderOpenFile("chain.ogg", SAMPLE_FORMAT_PCM16, &err));
    ASSERT_NE(decoder, nullptr);
    EXPECT_TRUE(readAll(decoder.get()) == decoded(0) + decoded(1));
    EXPECT_EQ(c.decoderSeekPcm(decoder.get(), -1), DECODER_SEEK_INVALID);
  }
}

}  // namespace
