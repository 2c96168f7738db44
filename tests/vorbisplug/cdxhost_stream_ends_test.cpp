// cdxhost at the ends of a stream made by the reference encoder: the pages before the end page
// with their positions edited, out of order, damaged or left out; positions out of all reason; a
// capture of a live stream; a stray start page; a start time beyond any stream. Each decode is
// what the reference decoder library makes of the same bytes, and each report is checked against
// the known truth, the file before the edit.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vorbisplug/ogg_page_edit.h"
#include "tests/vorbisplug/reference_tools.h"
#include "tests/vorbisplug/test_support.h"

using namespace codec_test;

namespace {

constexpr int kRate = 44100;
constexpr size_t kFrameBytes = 4;

std::string seconds(int64_t samples) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(samples) / kRate);
  return text;
}

std::string samples(int64_t count) { return std::to_string(count) + " samples (" + seconds(count) + ")"; }

int64_t frames(const std::string& pcm) { return static_cast<int64_t>(pcm.size() / kFrameBytes); }

using Edit = std::function<void(std::vector<std::string>&)>;

// Four seconds of stereo sine, six pages: two of headers, three of audio, the end page.
class StreamEnds : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    sine("ends.wav", kRate, 2, 4);
    tool({"oggenc", "--quiet", "ends.wav", "-o", "ends.ogg"});
    pages_ = new std::vector<std::string>(splitPages(readFile("ends.ogg")));
    truth_ = new std::string(oggdecRaw("ends.ogg"));
  }
  static void TearDownTestSuite() {
    delete pages_;
    delete truth_;
  }

  static const std::vector<std::string>& pages() { return *pages_; }
  static const std::string& truth() { return *truth_; }
  static int64_t granule(size_t page) { return granuleOf(pages()[page]); }

  // Decodes the edited pages; the WAVE file must hold what the reference decoder library gives.
  static RunResult decode(const std::vector<std::string>& edited, std::string& pcm) {
    writeFile("edited.ogg", joined(edited));
    const RunResult result = cdxhost({"decode", "edited.ogg", "edited.wav"});
    pcm = readWave("edited.wav").data;
    EXPECT_TRUE(pcm == referenceDecode("edited.ogg").pcm) << frames(pcm) << " samples written";
    return result;
  }
  static RunResult decode(const Edit& edit, std::string& pcm) {
    std::vector<std::string> edited = pages();
    edit(edited);
    return decode(edited, pcm);
  }

  static std::vector<std::string>* pages_;
  static std::string* truth_;
};
std::vector<std::string>* StreamEnds::pages_ = nullptr;
std::string* StreamEnds::truth_ = nullptr;

// The decoder cuts the end padding off the end page's audio by its own count of the samples, which
// the pages' positions set again page by page. A position out of line on the page before the end
// page shifts that cut: audio is cut off, or padding is left on. Left pages out of order, or after
// a gap, the end page comes while the count is out of line too. Every figure told is the truth's.
TEST_F(StreamEnds, TheEndPageCutIsToldAsItFalls) {
  const size_t n = pages().size();
  ASSERT_EQ(n, 6u);
  const int64_t streamFrames = frames(truth());
  ASSERT_EQ(streamFrames, granule(n - 1));
  // How much padding the end page's audio carries: with a position out of all reason before it the
  // decoder cuts none of it off.
  std::vector<std::string> absurd = pages();
  setGranule(absurd[n - 2], INT64_MAX);
  writeFile("absurd.ogg", joined(absurd));
  const int64_t padding = frames(referenceDecode("absurd.ogg").pcm) - streamFrames;
  ASSERT_GT(padding, 256) << "the cases below leave less padding on than the end page has";

  const std::string end = "edited.wav holds ";
  struct Case {
    std::string name;
    Edit edit;
    int64_t written;                       // samples in the WAVE file
    std::string truthPart;                 // what of the truth it begins with
    std::vector<std::string> saidWithin;   // in what cdxhost says
  };
  auto shift = [](size_t page, int64_t by) {
    return [page, by](std::vector<std::string>& edited) { setGranule(edited[page], granuleOf(edited[page]) + by); };
  };
  auto swap = [](size_t a, size_t b) { return [a, b](std::vector<std::string>& edited) { std::swap(edited[a], edited[b]); }; };
  const int64_t lastPageAudio = granule(n - 2) - granule(n - 3);
  std::vector<Case> cases;
  for (const int64_t ahead : {40, 200, 256})
    cases.push_back({"ahead " + std::to_string(ahead), shift(n - 2, ahead), streamFrames - ahead,
                     truth().substr(0, truth().size() - static_cast<size_t>(ahead) * kFrameBytes),
                     {"at " + seconds(granule(n - 3)) + ": the stream's positions jump " + std::to_string(ahead) +
                          " samples ahead, and the end page's position then cuts " + samples(ahead) + " off the end: lost",
                      end + std::to_string(streamFrames - ahead) + " samples; the stream has " + std::to_string(streamFrames) +
                          ": " + std::to_string(ahead) + " lost"}});
  for (const int64_t back : {40, 200, 256})
    cases.push_back({"back " + std::to_string(back), shift(n - 2, -back), streamFrames + back, truth(),
                     {"the stream's positions go " + std::to_string(back) +
                          " samples back, but no page is missing there, and the end page's position then leaves " +
                          samples(back) + " of end padding on: kept",
                      end + std::to_string(streamFrames + back) + " samples; the stream has " + std::to_string(streamFrames) +
                          ": " + std::to_string(back) + " of end padding kept"}});
  const std::string allPaddingKept = end + std::to_string(streamFrames + padding) + " samples; the stream has " +
                                     std::to_string(streamFrames) + ": " + std::to_string(padding) + " of end padding kept";
  for (const int64_t back : {1000, 3000})
    cases.push_back({"back beyond the padding " + std::to_string(back), shift(n - 2, -back), streamFrames + padding, truth(),
                     {"and the end page's position then leaves " + samples(padding) + " of end padding on: kept",
                      allPaddingKept}});
  cases.push_back({"out of all reason", [](std::vector<std::string>& edited) { setGranule(edited[edited.size() - 2], INT64_MAX); },
                   streamFrames + padding, truth(),
                   {"at " + seconds(granule(n - 3)) + ": the stream's positions are out of all reason, and the end page's "
                                                      "position then leaves " + samples(padding) + " of end padding on: kept",
                    allPaddingKept}});
  cases.push_back({"the last two pages swapped", swap(n - 2, n - 1), streamFrames + padding,
                   truth().substr(0, static_cast<size_t>(granule(n - 3)) * kFrameBytes),
                   {"at " + seconds(granule(n - 3)) + ": " + samples(streamFrames - granule(n - 3)) + " out of order and " +
                        samples(padding) + " of end padding kept: 2 pages out of order",
                    allPaddingKept + ", " + std::to_string(streamFrames - granule(n - 3)) + " out of order"}});
  cases.push_back({"the two pages before the end page swapped", swap(n - 3, n - 2), streamFrames + padding,
                   truth().substr(0, static_cast<size_t>(granule(n - 4)) * kFrameBytes),
                   {"at " + seconds(granule(n - 4)) + ": " + samples(granule(n - 2) - granule(n - 4)) +
                        " out of order and " + samples(padding) + " of end padding kept: 2 pages out of order",
                    allPaddingKept + ", " + std::to_string(granule(n - 2) - granule(n - 4)) + " out of order"}});
  // After the gap the end page's padding is written as audio: the count of the loss is short by it.
  const int64_t counted = lastPageAudio - padding;
  const std::string gapSummary = end + std::to_string(streamFrames - counted) + " samples; the stream has " +
                                 std::to_string(streamFrames) + ": at least " + std::to_string(counted) + " lost";
  cases.push_back({"the page before the end page damaged",
                   [&](std::vector<std::string>& edited) { edited[n - 2] = std::string(edited[n - 2].size(), '\0'); },
                   streamFrames - counted, truth().substr(0, static_cast<size_t>(granule(n - 3)) * kFrameBytes),
                   {"at " + seconds(granule(n - 3)) + ": at least " + samples(counted) + " lost: 1 page damaged", gapSummary}});
  cases.push_back({"the page before the end page left out",
                   [&](std::vector<std::string>& edited) { edited.erase(edited.begin() + static_cast<long>(n) - 2); },
                   streamFrames - counted, truth().substr(0, static_cast<size_t>(granule(n - 3)) * kFrameBytes),
                   {"at " + seconds(granule(n - 3)) + ": at least " + samples(counted) + " lost: 1 page missing", gapSummary}});

  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::string pcm;
    const RunResult result = decode(k.edit, pcm);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(frames(pcm), k.written);
    EXPECT_TRUE(pcm.compare(0, k.truthPart.size(), k.truthPart) == 0) << "the truth, as far as it is whole";
    for (const std::string& text : k.saidWithin) EXPECT_NE(result.err.find(text), std::string::npos) << text << "\n" << result.err;
    EXPECT_EQ(result.err.find("no audio is missing there\n"), std::string::npos) << result.err;
  }
}

// Positions edited where they change nothing that is written: the stream is whole, and what is
// out of line is told as no failure.
TEST_F(StreamEnds, PositionsThatCostNothingAreNoFailure) {
  const size_t n = pages().size();
  const int64_t streamFrames = frames(truth());
  // A position out of all reason before a page whose position is right again.
  std::vector<std::string> absurd = pages();
  setGranule(absurd[n - 3], INT64_MAX);
  std::string pcm;
  RunResult result = decode(absurd, pcm);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, lines("edited.ogg", {"at " + seconds(granule(n - 4)) +
                                                 ": the stream's positions are out of all reason; no audio is missing there"}));
  EXPECT_TRUE(pcm == truth());

  // A capture of a live stream: positions from 10 s on. Nothing to say.
  std::vector<std::string> live = pages();
  for (size_t i = 2; i < n; ++i) setGranule(live[i], granuleOf(pages()[i]) + 10 * kRate);
  result = decode(live, pcm);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(pcm == truth());
  EXPECT_NE(cdxhost({"info", "edited.ogg"}).out.find("samples: " + std::to_string(streamFrames) + "\n"), std::string::npos);
}

// The decoder takes where a stream's positions start from the first page of audio in the file. A
// capture of a live stream starts late and loses nothing; a stream whose first page of audio is
// missing, damaged or out of order has no such start, and what it lost is told.
TEST_F(StreamEnds, OnlyAWholeStartMakesALeadIn) {
  const int64_t streamFrames = frames(truth());
  struct Case {
    const char* name;
    Edit edit;
    std::string cause;
  };
  const Case cases[] = {
      {"the first page of audio left out", [](std::vector<std::string>& edited) { edited.erase(edited.begin() + 2); },
       "1 page missing"},
      {"the first page of audio damaged", [](std::vector<std::string>& edited) { edited[2] = std::string(edited[2].size(), '\0'); },
       "1 page damaged"},
      {"the first two pages of audio swapped", [](std::vector<std::string>& edited) { std::swap(edited[2], edited[3]); },
       "2 pages out of order"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::string pcm;
    const RunResult result = decode(k.edit, pcm);
    const int64_t lost = streamFrames - frames(pcm);
    ASSERT_GT(lost, 0);
    const bool swapped = k.cause == "2 pages out of order";
    const std::string outOfOrder = swapped ? samples(granule(3)) + " out of order and " : "";
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, lines("edited.ogg", {"at 0.000 s: " + outOfOrder + samples(lost) + " lost: " + k.cause,
                                               "edited.wav holds " + std::to_string(frames(pcm)) + " samples; the stream has " +
                                                   std::to_string(streamFrames) + ": " + std::to_string(lost) + " lost" +
                                                   (swapped ? ", " + std::to_string(granule(3)) + " out of order" : "")}));
  }
}

// A stray start page of another serial inside the stream: the reference loses a block there; the
// plug-in's decoder never shows the library that page, so every sample is decoded, and the page is
// told as harmless.
TEST_F(StreamEnds, AStrayStartPageIsToldAndCostsNothing) {
  std::string stray = pages()[0];
  setSerial(stray, firstSerial(pages()[0]) + 99);
  std::vector<std::string> edited = pages();
  edited.insert(edited.begin() + 3, stray);
  writeFile("edited.ogg", joined(edited));
  const RunResult result = cdxhost({"decode", "edited.ogg", "edited.wav"});
  EXPECT_TRUE(readWave("edited.wav").data == truth());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, lines("edited.ogg", {"at " + seconds(granule(2)) +
                                                 ": a start page of another stream stands inside it, but no audio was lost there"}));
}

// Chains with a short link whose only page of audio is also its end page: first, in the middle,
// last, two in a row, mono, at another rate. Every link is written as its own file decodes (mixed
// to the first link's channels), info gives the whole length and every link, and only a rate the
// WAVE file cannot hold is a failure. Where that page of a first link claims no audio (position 0,
// none, or below 0), what its own file decodes to is written too, told as the end padding its end
// page's position leaves on (nothing of it is lost).
// A first link captured from a live stream (its positions from 1000000 on) is whole as it is, and
// a damaged page in it or in the link after it loses what its own file loses, told where it is.
TEST(ShortLinks, ALinkWhoseOnlyPageOfAudioEndsItIsWritten) {
  static constexpr char kFirstReadEnds[] = "X";
  struct Link {
    int rate, channels;
    double seconds;
    std::string ogg, pcm;
    bool endPositionDamaged = false;
    int64_t lost = 0, lostAt = 0;  // a damaged page: what its own file loses, and from where
  };
  Link links[] = {{kRate, 2, 3, {}, {}}, {kRate, 2, 0.01, {}, {}}, {kRate, 1, 0.01, {}, {}}, {22050, 2, 0.01, {}, {}}};
  Link &stereo = links[0], &tiny = links[1], &mono = links[2], &slow = links[3];
  for (size_t i = 0; i < std::size(links); ++i) {
    const std::string name = "short-links-" + std::to_string(i);
    sine(name + ".wav", links[i].rate, links[i].channels, links[i].seconds);
    tool({"oggenc", "--quiet", name + ".wav", "-o", name + ".ogg"});
    links[i].ogg = readFile(name + ".ogg");
    links[i].pcm = oggdecRaw(name + ".ogg");
    const size_t audioPages = splitPages(links[i].ogg).size() - 2;
    ASSERT_EQ(audioPages == 1, i > 0) << name;
  }
  // The short link with its end page's position damaged; the reference decodes its file alone.
  auto withEndPosition = [&](int64_t position) {
    Link link = tiny;
    std::vector<std::string> pages = splitPages(tiny.ogg);
    setGranule(pages.back(), position);
    link.ogg = joined(pages);
    writeFile("short-links-damaged.ogg", link.ogg);
    link.pcm = oggdecRaw("short-links-damaged.ogg");
    link.endPositionDamaged = true;
    return link;
  };
  const Link atZero = withEndPosition(0), unplaced = withEndPosition(-1), below = withEndPosition(-5);
  for (const Link* link : {&atZero, &unplaced, &below}) ASSERT_FALSE(link->pcm.empty());
  // Four seconds, its positions moved on by `from`, with its second page of audio zeroed or not.
  Link longer{kRate, 2, 4, {}, {}};
  sine("short-links-longer.wav", kRate, 2, 4);
  tool({"oggenc", "--quiet", "short-links-longer.wav", "-o", "short-links-longer.ogg"});
  const std::vector<std::string> longerPages = splitPages(readFile("short-links-longer.ogg"));
  ASSERT_GE(longerPages.size(), 6u) << "no page of audio between the first and the one before the end page";
  auto edited = [&](int64_t from, bool damaged) {
    Link link = longer;
    std::vector<std::string> pages = longerPages;
    for (size_t i = 2; i < pages.size(); ++i) setGranule(pages[i], granuleOf(pages[i]) + from);
    if (damaged) pages[3] = std::string(pages[3].size(), '\0');
    link.ogg = joined(pages);
    writeFile("short-links-edited.ogg", link.ogg);
    link.pcm = oggdecRaw("short-links-edited.ogg");
    if (damaged) {
      link.lostAt = granuleOf(longerPages[2]);
      link.lost = granuleOf(longerPages.back()) - static_cast<int64_t>(link.pcm.size()) / 4;
    }
    return link;
  };
  const Link captured = edited(1000000, false), capturedDamaged = edited(1000000, true), damaged = edited(0, true);
  ASSERT_EQ(captured.pcm.size(), static_cast<size_t>(granuleOf(longerPages.back())) * 4);
  for (const Link* link : {&capturedDamaged, &damaged}) ASSERT_GT(link->lost, 0);
  // A link's samples as the WAVE file of that many channels holds them.
  auto mixedTo = [](const Link& link, int channels) {
    if (link.channels == channels) return link.pcm;
    std::string pcm;
    const size_t frameBytes = 2 * static_cast<size_t>(link.channels);
    for (size_t at = 0; at + frameBytes <= link.pcm.size(); at += frameBytes) {
      int32_t sum = 0;
      for (size_t c = 0; c < frameBytes; c += 2)
        sum += static_cast<int16_t>(static_cast<uint8_t>(link.pcm[at + c]) | static_cast<uint8_t>(link.pcm[at + c + 1]) << 8);
      const std::string sample = pcmBytes({static_cast<int16_t>(sum / link.channels)});
      for (int c = 0; c < channels; ++c) pcm += sample;
    }
    return pcm;
  };
  struct Case {
    const char* name;
    std::vector<const Link*> chain;
    int status;
    std::vector<std::string> said;
  };
  const std::string wrongSpeed = "that part plays at the wrong speed";
  const Case cases[] = {
      {"first", {&tiny, &stereo}, 0, {}},
      {"in the middle", {&stereo, &tiny, &stereo}, 0, {}},
      {"last", {&stereo, &tiny}, 0, {}},
      {"two in a row first", {&tiny, &tiny, &stereo}, 0, {}},
      {"mono first", {&mono, &stereo}, 0,
       {"from 0.010 s: link 2 of the chained stream has 2 channels; chain.wav has it mixed to 1"}},
      {"mono in the middle", {&stereo, &mono, &stereo}, 0,
       {"from 3.000 s: link 2 of the chained stream has 1 channel; chain.wav has it mixed to 2"}},
      {"22050 Hz first", {&slow, &stereo}, 1,
       {"from 0.010 s: link 2 of the chained stream is 44100 Hz, but chain.wav is 22050 Hz: " + wrongSpeed}},
      {"22050 Hz in the middle", {&stereo, &slow, &stereo}, 1,
       {"from 3.000 s: link 2 of the chained stream is 22050 Hz, but chain.wav is 44100 Hz: " + wrongSpeed}},
      {"first, its end page at position 0", {&atZero, &stereo}, 1, {}},
      {"first, its end page without a position", {&unplaced, &stereo}, 1, {}},
      {"first, its end page at a position below 0", {&below, &stereo}, 1, {}},
      {"captured first", {&captured, &stereo}, 0, {}},
      {"captured first, a page of the next link damaged", {&captured, &damaged}, 1, {}},
      {"captured first, one of its pages damaged", {&capturedDamaged, &stereo}, 1, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const int channels = k.chain[0]->channels;
    std::string file, pcm;
    std::vector<std::string> linkLines = {"links: " + std::to_string(k.chain.size()) + "\n"};
    std::vector<std::string> said = k.said;
    int64_t samples = 0, lost = 0, padding = 0, length = 0;
    double seconds = 0;
    for (size_t i = 0; i < k.chain.size(); ++i) {
      const Link& link = *k.chain[i];
      file += link.ogg;
      int64_t linkSamples = static_cast<int64_t>(link.pcm.size()) / (2 * link.channels);
      pcm += mixedTo(link, channels);
      if (link.endPositionDamaged) {
        // Its positions claim no audio: what it holds is beyond them.
        if (granuleOf(splitPages(link.ogg).back()) < 0 && granuleOf(splitPages(link.ogg).back()) != -1)
          said.push_back("at 0.000 s: the stream's positions are out of all reason; no audio is missing there");
        char text[200];
        std::snprintf(text, sizeof text,
                      "between 0.000 s and %s s: the stream's positions go %lld samples back, but no page is missing there, "
                      "and the end page's position then leaves %lld samples (%.3f s) of end padding on: kept",
                      kFirstReadEnds,
                      static_cast<long long>(linkSamples), static_cast<long long>(linkSamples),
                      static_cast<double>(linkSamples) / link.rate);
        said.push_back(text);
        samples += linkSamples;
        padding += linkSamples;
        linkSamples = 0;
      }
      if (link.lost > 0) {
        char text[120];
        std::snprintf(text, sizeof text, "at %.3f s: %lld samples (%.3f s) lost: 1 page damaged",
                      seconds + static_cast<double>(link.lostAt) / link.rate, static_cast<long long>(link.lost),
                      static_cast<double>(link.lost) / link.rate);
        said.push_back(text);
        lost += link.lost;
      }
      // Its length as its positions give it: what was lost is part of it.
      const int64_t linkLength = linkSamples + link.lost;
      char text[96];
      std::snprintf(text, sizeof text, "link %zu: from %.3f s, %lld samples, %.3f s\n", i + 1, seconds,
                    static_cast<long long>(linkLength), static_cast<double>(linkLength) / link.rate);
      linkLines.push_back(text);
      samples += linkSamples;
      length += linkLength;
      seconds += static_cast<double>(linkLength) / link.rate;
    }
    if (k.status != 0)
      said.push_back("chain.wav holds " + std::to_string(samples) + " samples; the stream has " +
                     std::to_string(samples + lost - padding) + (lost > 0 ? ": " + std::to_string(lost) + " lost" : "") +
                     (padding > 0 ? ": " + std::to_string(padding) + " of end padding kept" : ""));
    writeFile("chain.ogg", file);
    const RunResult result = cdxhost({"decode", "chain.ogg", "chain.wav"});
    EXPECT_EQ(result.status, k.status);
    // Positions that go back are placed within the decoder's read they came in, however far that went.
    const std::regex firstRead("between 0\\.000 s and [0-9]+\\.[0-9]{3} s");
    EXPECT_EQ(std::regex_replace(result.err, firstRead, std::string("between 0.000 s and ") + kFirstReadEnds + " s"),
              lines("chain.ogg", said));
    const std::string written = readWave("chain.wav").data;
    EXPECT_TRUE(written == pcm) << written.size() << " bytes written, the truth " << pcm.size();
    const RunResult info = cdxhost({"info", "chain.ogg"});
    EXPECT_EQ(info.status, 0);
    EXPECT_NE(info.out.find("samples: " + std::to_string(length) + "\n"), std::string::npos) << info.out;
    for (const std::string& line : linkLines)
      EXPECT_NE(info.out.find(line), std::string::npos) << line << "\n" << info.out;
  }
}

TEST_F(StreamEnds, AStartTimeBeyondAnyStreamIsSaidAsAsked) {
  const RunResult result = cdxhost({"decode", "ends.ogg", "x.wav", "--start-time", "1e300"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("cannot seek to 1e+300 s (the stream lasts 4.000 s)"), std::string::npos) << result.err;
}

}  // namespace
