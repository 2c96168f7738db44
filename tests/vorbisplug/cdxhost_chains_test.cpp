// cdxhost on chains of other encoders' files (the reference encoder, the media converter's libvorbis
// and native encoders, the sound editor), on a pipe, and beside other codecs: a link that cannot be
// decoded is told with what is damaged and how much it held, a damaged first page of audio of a
// later link with what it cost, a later link captured from a live stream is whole, a link of
// another codec is named, and what info says is what decode writes. Each link's audio is checked
// against the reference decoder decoding that link's own file.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vorbisplug/ogg_page_edit.h"
#include "tests/vorbisplug/reference_tools.h"
#include "tests/vorbisplug/test_support.h"

using namespace codec_test;

namespace {

constexpr int kRate = 44100;
constexpr int kFrameBytes = 4;

// A link of the chains: its file's pages and what the reference decoder makes of that file.
struct Link {
  std::string name;
  std::vector<std::string> pages;
  std::string pcm;
  int64_t samples() const { return granuleOf(pages.back()); }
};

std::string seconds(int64_t samples) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(samples) / kRate);
  return text;
}

std::string samplesText(int64_t samples) { return std::to_string(samples) + " samples (" + seconds(samples) + " s)"; }

class Chains : public testing::Test {
 protected:
  // One stereo link from each encoder, each long enough for several pages of audio.
  static void SetUpTestSuite() {
    const struct {
      const char* name;
      double seconds;
      std::vector<std::string> (*encode)(const std::string& wav, const std::string& ogg);
    } encoders[] = {
        {"oggenc", 4, [](const std::string& wav, const std::string& ogg) {
           return std::vector<std::string>{"oggenc", "--quiet", wav, "-o", ogg};
         }},
        {"libvorbis", 4.5, [](const std::string& wav, const std::string& ogg) {
           return std::vector<std::string>{"ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "libvorbis", ogg};
         }},
        {"native", 5, [](const std::string& wav, const std::string& ogg) {
           return std::vector<std::string>{"ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "vorbis", "-strict", "-2", ogg};
         }},
        {"sox", 3.5, [](const std::string& wav, const std::string& ogg) {
           return std::vector<std::string>{"sox", wav, ogg};
         }},
    };
    links_ = new std::vector<Link>;
    for (const auto& encoder : encoders) {
      const std::string wav = std::string("chains-") + encoder.name + ".wav", ogg = std::string("chains-") + encoder.name + ".ogg";
      sine(wav, kRate, 2, encoder.seconds);
      tool(encoder.encode(wav, ogg));
      links_->push_back({encoder.name, splitPages(readFile(ogg)), oggdecRaw(ogg)});
      ASSERT_GE(links_->back().pages.size(), 5u) << encoder.name << ": headers and three pages of audio at least";
    }
  }
  static void TearDownTestSuite() { delete links_; }
  static const Link& link(size_t index) { return (*links_)[index]; }

  static std::vector<Link>* links_;
};
std::vector<Link>* Chains::links_ = nullptr;

// A byte in the middle of a page changed, its checksum not set again: the page reads as damaged.
void damagePage(std::string& page) { page[page.size() / 2] = static_cast<char>(page[page.size() / 2] ^ 0x40); }

// The set-up header's first codebook made no codebook, the checksum set again: libvorbis refuses it.
void refuseSetUp(std::string& page) {
  const size_t setUp = page.find("\x05vorbis", 27 + static_cast<unsigned char>(page[26]));
  ASSERT_NE(setUp, std::string::npos);
  ASSERT_EQ(page.compare(setUp + 8, 3, "BCV"), 0) << "the first codebook's sync pattern";
  page[setUp + 8] = 'X';
  setOggChecksum(page);
}

// A later link with its start page, a page of its headers, its set-up header or its first page of
// audio damaged, as the second of two links and as the middle of three, from each encoder in turn:
// the other links are written whole, the damaged one as far as the reference decoder decodes it
// alone, and the loss is told where it is with what it was. info gives the stream's length, which
// is the length decode gives, and says which link cannot be decoded.
TEST_F(Chains, ADamagedLaterLinkIsToldWithWhatItHeld) {
  enum class Damage { StartPage, HeaderPage, SetUp, FirstAudio };
  struct Case {
    const char* name;
    std::vector<size_t> chain;
    size_t damaged;  // in the chain
    Damage damage;
    const char* why;  // where it cannot be decoded
  };
  const Case cases[] = {
      {"start page of link 2", {0, 1}, 1, Damage::StartPage, "its start page is missing or damaged"},
      {"start page of a middle link", {3, 2, 0}, 1, Damage::StartPage, "its start page is missing or damaged"},
      {"header page of link 2", {1, 2}, 1, Damage::HeaderPage, "a page of its headers is missing or damaged"},
      {"header page of a middle link", {0, 3, 1}, 1, Damage::HeaderPage, "a page of its headers is missing or damaged"},
      {"set-up header of link 2", {2, 3}, 1, Damage::SetUp, "the decoder rejects its set-up header"},
      {"set-up header of a middle link", {1, 0, 2}, 1, Damage::SetUp, "the decoder rejects its set-up header"},
      {"first page of audio of link 2", {3, 0}, 1, Damage::FirstAudio, nullptr},
      {"first page of audio of a middle link", {2, 1, 3}, 1, Damage::FirstAudio, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::string file, pcm;
    std::vector<std::string> said;
    int64_t before = 0, length = 0, lost = 0;
    std::string damagedLine;
    for (size_t i = 0; i < k.chain.size(); ++i) {
      const Link& whole = link(k.chain[i]);
      std::vector<std::string> pages = whole.pages;
      length += whole.samples();
      if (i != k.damaged) {
        file += joined(pages);
        pcm += whole.pcm;
        before += i < k.damaged ? whole.samples() : 0;
        continue;
      }
      switch (k.damage) {
        case Damage::StartPage: damagePage(pages[0]); break;
        case Damage::HeaderPage: damagePage(pages[1]); break;
        case Damage::SetUp: refuseSetUp(pages[1]); break;
        case Damage::FirstAudio: damagePage(pages[2]); break;
      }
      file += joined(pages);
      const std::string name = "link " + std::to_string(i + 1) + " of the chained stream";
      if (k.damage == Damage::FirstAudio) {
        writeFile("chains-alone.ogg", joined(pages));
        const std::string alone = referenceDecode("chains-alone.ogg").pcm;
        const int64_t missing = whole.samples() - static_cast<int64_t>(alone.size()) / kFrameBytes;
        ASSERT_GT(missing, 0);
        pcm += alone;
        lost += missing;
        said.push_back("at " + seconds(before) + " s: " + samplesText(missing) + " lost: 1 page damaged");
        continue;
      }
      lost += whole.samples();
      // Without its start page the link's rate is not known.
      said.push_back("from " + seconds(before) + " s: " + name + " cannot be decoded: " + k.why + "; " +
                     (k.damage == Damage::StartPage ? std::to_string(whole.samples()) + " samples" : samplesText(whole.samples())) +
                     " lost");
      damagedLine = "link " + std::to_string(i + 1) + ": from " + seconds(before) + " s, " + std::to_string(whole.samples()) +
                    " samples, " + seconds(whole.samples()) + " s (cannot be decoded: " + k.why + ")\n";
    }
    said.push_back("chain.wav holds " + std::to_string(pcm.size() / kFrameBytes) + " samples; the stream has " +
                   std::to_string(length) + ": " + std::to_string(lost) + " lost");
    writeFile("chain.ogg", file);
    const RunResult result = cdxhost({"decode", "chain.ogg", "chain.wav"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, lines("chain.ogg", said));
    const std::string written = readWave("chain.wav").data;
    EXPECT_TRUE(written == pcm) << written.size() << " bytes written, the truth " << pcm.size();
    const RunResult info = cdxhost({"info", "chain.ogg"});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("samples: " + std::to_string(length) + "\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find(damagedLine), std::string::npos) << info.out;
  }
}

// A later link that is a capture of a live stream (its positions from 1000000 on), from each
// encoder: written whole, nothing said, and info's length is the length written.
TEST_F(Chains, ALaterLinkCapturedFromALiveStreamIsWhole) {
  for (size_t second = 0; second < 4; ++second) {
    const Link& first = link((second + 1) % 4);
    const Link& captured = link(second);
    SCOPED_TRACE(first.name + " then " + captured.name + " captured");
    std::vector<std::string> pages = captured.pages;
    for (size_t i = 2; i < pages.size(); ++i) setGranule(pages[i], granuleOf(pages[i]) + 1000000);
    writeFile("chain.ogg", joined(first.pages) + joined(pages));
    const RunResult result = cdxhost({"decode", "chain.ogg", "chain.wav"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    const std::string written = readWave("chain.wav").data;
    EXPECT_TRUE(written == first.pcm + captured.pcm) << written.size() << " bytes written";
    const RunResult info = cdxhost({"info", "chain.ogg"});
    const int64_t samples = static_cast<int64_t>(written.size()) / kFrameBytes;
    EXPECT_NE(info.out.find("samples: " + std::to_string(samples) + "\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("link 2: from " + seconds(first.samples()) + " s, " + std::to_string(captured.samples()) +
                            " samples, " + seconds(captured.samples()) + " s\n"),
              std::string::npos)
        << info.out;
  }
}

// Links of another codec, made by the media converter's Opus encoders: one before a Vorbis link is
// named as another codec, its length told, and the Vorbis link written whole; a file of Opus
// alone is named the same way and refused.
TEST_F(Chains, ALinkOfAnotherCodecIsNamed) {
  sine("chains-opus.wav", 48000, 2, 2);
  for (const char* encoder : {"libopus", "opus"}) {
    SCOPED_TRACE(encoder);
    tool({"ffmpeg", "-v", "error", "-y", "-i", "chains-opus.wav", "-c:a", encoder, "-strict", "-2", "chains-opus.ogg"});
    const Link& vorbis = link(0);
    writeFile("chain.ogg", readFile("chains-opus.ogg") + joined(vorbis.pages));
    const RunResult result = cdxhost({"decode", "chain.ogg", "chain.wav"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, lines("chain.ogg", {"at 0.000 s: link 1 of the chained stream is Opus, another codec, which the decoder "
                                              "does not decode; its 2.000 s are not in chain.wav",
                                              "chain.wav holds " + std::to_string(vorbis.samples()) + " samples; the stream has " +
                                                  std::to_string(vorbis.samples()) + " and a link of another codec (2.000 s)"}));
    EXPECT_TRUE(readWave("chain.wav").data == vorbis.pcm);
    const RunResult info = cdxhost({"info", "chain.ogg"});
    EXPECT_EQ(info.status, 0);
    EXPECT_NE(info.out.find("samples: " + std::to_string(vorbis.samples()) + "\nseconds: " + seconds(vorbis.samples()) +
                            "\n"),
              std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("links: 2\nlink 1: at 0.000 s, Opus, another codec, 2.000 s (not decoded)\nlink 2: from 0.000 s"),
              std::string::npos)
        << info.out;
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"decode", "chains-opus.ogg", "chains-opus.wav"}, {"info", "chains-opus.ogg"}}) {
      const RunResult alone = cdxhost(command);
      EXPECT_EQ(alone.status, 1);
      EXPECT_NE(alone.err.find("chains-opus.ogg: it is Opus, another codec, not Vorbis, so no audio can be decoded"),
                std::string::npos)
          << alone.err;
    }
  }
}

// The input through a pipe from another process: decode and info read it once and say and write
// what they say and write for the same file: a whole link, a chain, a chain with a damaged link.
TEST_F(Chains, APipeIsReadWhole) {
  std::vector<std::string> damaged = link(1).pages;
  damagePage(damaged[0]);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"one link", joined(link(0).pages)},
      {"a chain", joined(link(0).pages) + joined(link(2).pages) + joined(link(3).pages)},
      {"a chain with a damaged link", joined(link(3).pages) + joined(damaged) + joined(link(0).pages)},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    writeFile("piped.ogg", k.bytes);
    const RunResult file = cdxhost({"decode", "piped.ogg", "from-file.wav"});
    const RunResult piped = run({"sh", "-c", std::string("cat piped.ogg | ") + CDXHOST_PATH + " decode /dev/stdin from-pipe.wav"});
    EXPECT_EQ(piped.status, file.status);
    std::string said = file.err;
    for (const auto& [name, piped] : {std::pair<std::string, std::string>{"piped.ogg", "/dev/stdin"}, {"from-file.wav", "from-pipe.wav"}})
      for (size_t at; (at = said.find(name)) != std::string::npos;) said.replace(at, name.size(), piped);
    EXPECT_EQ(piped.err, said);
    EXPECT_FALSE(readWave("from-pipe.wav").data.empty());
    EXPECT_TRUE(readWave("from-pipe.wav").data == readWave("from-file.wav").data);
    const RunResult fileInfo = cdxhost({"info", "piped.ogg"});
    const RunResult pipedInfo = run({"sh", "-c", std::string("cat piped.ogg | ") + CDXHOST_PATH + " info /dev/stdin"});
    EXPECT_EQ(pipedInfo.status, 0);
    EXPECT_EQ(pipedInfo.out, "file: /dev/stdin" + fileInfo.out.substr(fileInfo.out.find('\n')));
  }
}

}  // namespace
