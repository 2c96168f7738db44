// The function table, the format record and the presets, called as a host calls them.
#include <dlfcn.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vorbisplug/test_support.h"

using codec_test::codec;
using codec_test::Format;

namespace {

const CodecInterface& c = codec();

Format makeDefault() { return Format(c.formatCreateDefault()); }

// Calls cdxGetInterface directly with host buffers of several sizes. It must copy exactly the
// first size bytes of the table, write zeros for any bytes past the table's end, and touch nothing
// beyond size. The 16 trailing 0xAB bytes catch overruns, and size 13 ends in the middle of a
// pointer.
TEST(CodecTable, FillsTheHostTableUpToItsSizeAndZerosTheRest) {
  void* getInterface = nullptr;
  {
    // The handle is left open, so the function found through it stays callable after the block.
    void* library = dlopen(VORBISPLUG_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr);
    getInterface = dlsym(library, "cdxGetInterface");
  }
  ASSERT_NE(getInterface, nullptr);
  auto fill = reinterpret_cast<CdxGetInterfaceFn>(getInterface);
  const auto* full = reinterpret_cast<const unsigned char*>(&c);
  const int tableBytes = CODEC_SLOT_COUNT * static_cast<int>(sizeof(void*));

  for (int size : {0, 10 * static_cast<int>(sizeof(void*)), 13, tableBytes, tableBytes + 136}) {
    SCOPED_TRACE(size);
    std::vector<unsigned char> host(static_cast<size_t>(size) + 16, 0xAB);
    fill(host.data(), size);
    for (int i = 0; i < size; ++i) {
      const unsigned char expected = i < tableBytes ? full[i] : 0;
      ASSERT_EQ(host[static_cast<size_t>(i)], expected) << "byte " << i;
    }
    for (size_t i = static_cast<size_t>(size); i < host.size(); ++i) ASSERT_EQ(host[i], 0xAB) << "written past the size";
  }
  // The first two slots are null, and every slot after them holds a function.
  EXPECT_EQ(c.reserved0, nullptr);
  EXPECT_EQ(c.reserved1, nullptr);
  auto* slots = reinterpret_cast<void* const*>(&c);
  for (int slot = 2; slot < CODEC_SLOT_COUNT; ++slot) EXPECT_NE(slots[slot], nullptr) << "slot " << slot;
  fill(nullptr, 64);  // a host without a table gets nothing and no crash
}

// Lists the library's defined dynamic symbols and keeps the text after the last space on each
// line, which is the symbol name; exactly one name must remain.
TEST(CodecTable, LibraryExportsOnlyTheInterfaceFunction) {
  const auto result = codec_test::run({"nm", "-D", "--defined-only", VORBISPLUG_PATH});
  ASSERT_EQ(result.status, 0) << result.err;
  std::vector<std::string> names;
  std::istringstream lines(result.out);
  for (std::string line; std::getline(lines, line);) names.push_back(line.substr(line.rfind(' ') + 1));
  EXPECT_EQ(names, std::vector<std::string>{"cdxGetInterface"});
}

// getCodecString copies at most capacity-1 characters plus a terminator and returns the count
// copied: "ogg" into 3 bytes gives "og" and 2. Unknown indexes give an empty string and 0, a
// capacity of 0 or less writes nothing, and a null destination returns the full length.
TEST(CodecTable, CodecStrings) {
  struct Case { int index; int capacity; const char* text; int result; };
  const Case cases[] = {{0, 64, "Vorbis", 6}, {1, 64, "ogg", 3}, {1, 3, "og", 2},  {0, 1, "", 0},
                        {2, 64, "", 0},       {-1, 64, "", 0},  {1000, 8, "", 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.index);
    char out[64];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(c.getCodecString(k.index, out, k.capacity), k.result);
    EXPECT_STREQ(out, k.text);
  }
  char untouched[4] = "abc";
  EXPECT_EQ(c.getCodecString(0, untouched, 0), 0);
  EXPECT_STREQ(untouched, "abc");
  EXPECT_EQ(c.getCodecString(0, untouched, -5), 0);
  EXPECT_STREQ(untouched, "abc");
  EXPECT_EQ(c.getCodecString(0, nullptr, 0), 6) << "a null destination asks for the length";
}

// The default record is preset row 6. A clone is a separate record with identical bytes, including
// the owner tag pointer.
TEST(CodecFormats, DefaultIsTheStereo44kPresetAtQuality04) {
  Format format = makeDefault();
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(format->sampleFormat, 0);
  EXPECT_EQ(format->quality, 0.4f);
  EXPECT_EQ(format->bitrate, 128000);
  EXPECT_EQ(format->rate, 44100);
  EXPECT_EQ(format->channels, 2);
  EXPECT_EQ(format->reserved, 2);
  EXPECT_EQ(format->flags, 3);
  EXPECT_EQ(format->presetIndex, 6);
  EXPECT_NE(format->ownerTag, nullptr);

  Format copy(c.formatClone(format.get()));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy.get(), format.get());
  EXPECT_EQ(std::memcmp(copy.get(), format.get(), sizeof(CodecFormat)), 0);
  EXPECT_EQ(c.formatClone(nullptr), nullptr);
  EXPECT_EQ(c.formatFree(nullptr), 0);
}

// The preset rows as a host should see them, written out group by group.
struct ExpectedGroup { int rate; int channels; std::vector<int> bitrates; };
// Lists eight groups by rate and channel count: the two 44100 Hz groups have 11 rows and the other
// six have 12, 94 rows in all. Row i of a group pairs with the i-th quality in the enumeration
// test, so only the 12-row groups reach -0.1.
std::vector<ExpectedGroup> expectedGroups() {
  // Gives eleven bitrates falling by step from first, then last as a twelfth: stepped(100000,
  // 6000, 24000) runs from 100000 down to 40000, then 24000.
  auto stepped = [](int first, int step, int last) {
    std::vector<int> rates;
    for (int i = 0; i < 11; ++i) rates.push_back(first - i * step);
    rates.push_back(last);
    return rates;
  };
  return {
      {44100, 2, {500000, 320000, 256000, 224000, 192000, 160000, 128000, 112000, 96000, 80000, 64000}},
      {44100, 1, {250000, 160000, 135000, 115000, 105000, 85000, 75000, 70000, 60000, 50000, 40000}},
      {22050, 2, {180000, 164000, 148000, 132000, 116000, 100000, 90000, 80000, 70000, 60000, 50000, 32000}},
      {22050, 1, {90000, 82000, 74000, 66000, 58000, 50000, 45000, 40000, 35000, 30000, 25000, 16000}},
      {11025, 2, stepped(100000, 6000, 24000)},
      {11025, 1, stepped(50000, 3000, 12000)},
      {8000, 2, stepped(84000, 5600, 16000)},
      {8000, 1, stepped(42000, 2800, 8000)},
  };
}

// ENUM_FIRST loads row 0 and each ENUM_NEXT loads the next row, returning 1 while a row was loaded
// and 0 once past row 93. Only rows 6 and 17, the two 44100 Hz rows at quality 0.4, carry flags 3.
TEST(CodecFormats, EnumerationVisitsTheNinetyFourPresetsInOrder) {
  const float qualities[] = {1.0f, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f, 0.0f, -0.1f};
  Format format = makeDefault();
  int row = 0;
  int more = c.formatEnumerate(format.get(), ENUM_FIRST);
  for (const ExpectedGroup& group : expectedGroups()) {
    for (size_t i = 0; i < group.bitrates.size(); ++i, ++row) {
      SCOPED_TRACE(row);
      ASSERT_EQ(more, 1);
      EXPECT_EQ(format->presetIndex, row);
      EXPECT_EQ(format->rate, group.rate);
      EXPECT_EQ(format->channels, group.channels);
      EXPECT_EQ(format->bitrate, group.bitrates[i]);
      EXPECT_EQ(format->quality, qualities[i]);
      EXPECT_EQ(format->reserved, 2);
      EXPECT_EQ(format->flags, (row == 6 || row == 17) ? 3 : 1);
      EXPECT_EQ(format->sampleFormat, 0) << "enumeration keeps the sample format";
      more = c.formatEnumerate(format.get(), ENUM_NEXT);
    }
  }
  EXPECT_EQ(row, PRESET_COUNT);
  EXPECT_EQ(more, 0) << "the 95th call ends the walk";
  EXPECT_EQ(c.formatEnumerate(format.get(), ENUM_NEXT), 0);

  // End changes nothing; an unknown mode reloads the current row.
  c.formatEnumerate(format.get(), ENUM_FIRST);
  // Row 1 is loaded here. END returns 0 and leaves row 1 in place, and unknown mode 7 loads row 1
  // again, restoring the bitrate overwritten just before.
  c.formatEnumerate(format.get(), ENUM_NEXT);
  EXPECT_EQ(c.formatEnumerate(format.get(), ENUM_END), 0);
  EXPECT_EQ(format->presetIndex, 1);
  format->bitrate = 1;
  EXPECT_EQ(c.formatEnumerate(format.get(), 7), 1);
  EXPECT_EQ(format->presetIndex, 1);
  EXPECT_EQ(format->bitrate, 320000);
}

// Each case runs through both the pointer setter and the by-value setter on a fresh default
// record, checking the result and the stored field. Rates from 1 to 95999, one channel and sample
// format 2 are accepted. A rate of 96000 or below 1, 3 or 0 channels and sample formats 1 and 3
// are refused, leaving the default.
TEST(CodecFormats, SetParamAcceptsOnlyValidValues) {
  struct Case { int param; int value; int result; int CodecFormat::*field; int stored; };
  const Case cases[] = {
      {PARAM_RATE, 95999, 1, &CodecFormat::rate, 95999},     {PARAM_RATE, 96000, 0, &CodecFormat::rate, 44100},
      {PARAM_RATE, 1, 1, &CodecFormat::rate, 1},             {PARAM_RATE, 0, 0, &CodecFormat::rate, 44100},
      {PARAM_RATE, -5, 0, &CodecFormat::rate, 44100},        {PARAM_CHANNELS, 1, 1, &CodecFormat::channels, 1},
      {PARAM_CHANNELS, 3, 0, &CodecFormat::channels, 2},     {PARAM_CHANNELS, 0, 0, &CodecFormat::channels, 2},
      {PARAM_SAMPLE_FORMAT, 2, 1, &CodecFormat::sampleFormat, 2},
      {PARAM_SAMPLE_FORMAT, 1, 0, &CodecFormat::sampleFormat, 0},
      {PARAM_SAMPLE_FORMAT, 3, 0, &CodecFormat::sampleFormat, 0},
      {PARAM_BITRATE, 99000, 0, &CodecFormat::bitrate, 99000},
      {PARAM_VBR, 1, 1, &CodecFormat::flags, 3},             {PARAM_VBR, 0, 0, &CodecFormat::flags, 3},
      {PARAM_DEFAULT_PRESET, 0, 0, &CodecFormat::flags, 3},  {7, 5, 0, &CodecFormat::rate, 44100},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "param " << k.param << " value " << k.value);
    Format format = makeDefault();
    EXPECT_EQ(c.formatSetParam(format.get(), k.param, &k.value), k.result);
    EXPECT_EQ(format.get()->*k.field, k.stored);
    Format viaList = makeDefault();
    EXPECT_EQ(c.formatSetParamV(viaList.get(), k.param, k.value), k.result);
    EXPECT_EQ(viaList.get()->*k.field, k.stored);
  }
  Format format = makeDefault();
  // A null value or a null record is refused with 0.
  EXPECT_EQ(c.formatSetParam(format.get(), PARAM_RATE, nullptr), 0);
  const int rate = 22050;
  EXPECT_EQ(c.formatSetParam(nullptr, PARAM_RATE, &rate), 0);
}

// Sample format 2 is set first so its read-back differs from the default. The six listed
// parameters return 4 with or without an out pointer; the others return 0, leave out at its marker
// -77, and read as 0 through formatGetParamValue.
TEST(CodecFormats, GetParamReportsListedParamsOnly) {
  Format format = makeDefault();
  const int stereo = 2;
  c.formatSetParam(format.get(), PARAM_SAMPLE_FORMAT, &stereo);
  struct Case { int param; int result; int value; };
  const Case cases[] = {{PARAM_BITRATE, 4, 128000}, {PARAM_RATE, 4, 44100}, {PARAM_CHANNELS, 4, 2},
                        {PARAM_SAMPLE_FORMAT, 4, 2}, {PARAM_VBR, 4, 1},      {PARAM_DEFAULT_PRESET, 4, 1},
                        {1, 0, -77},                 {7, 0, -77},            {12, 0, -77}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.param);
    int out = -77;
    EXPECT_EQ(c.formatGetParam(format.get(), k.param, &out), k.result);
    EXPECT_EQ(out, k.value);
    EXPECT_EQ(c.formatGetParamValue(format.get(), k.param), k.result ? k.value : 0);
    EXPECT_EQ(c.formatGetParam(format.get(), k.param, nullptr), k.result);
  }
  // After moving to row 0, DEFAULT_PRESET reads 0 while VBR stays 1, so the two values are tracked
  // separately.
  c.formatEnumerate(format.get(), ENUM_FIRST);
  EXPECT_EQ(c.formatGetParamValue(format.get(), PARAM_DEFAULT_PRESET), 0);
  EXPECT_EQ(c.formatGetParamValue(format.get(), PARAM_VBR), 1);
}

// The summary gives the version, rate, stereo or mono, bitrate in whole kbps, quality to one
// decimal, then "VBR", which flags 0 drops and leaves a trailing space. The return is the length
// written: capacity 11 keeps and returns 10 characters, while a null buffer returns the full 42.
TEST(CodecFormats, DescribeFormatsTheOneLineSummary) {
  struct Case { int row; const char* text; };
  const Case cases[] = {{6, "Vorbis 1.0, 44100Hz, stereo, 128kbps (0.4q) VBR"},
                        {33, "Vorbis 1.0, 22050Hz, stereo, 32kbps (-0.1q) VBR"},
                        {21, "Vorbis 1.0, 44100Hz, mono, 40kbps (0.0q) VBR"},
                        {93, "Vorbis 1.0, 8000Hz, mono, 8kbps (-0.1q) VBR"}};
  for (const Case& k : cases) {
    Format format(codec_test::presetFormat(k.row));
    char out[200];
    EXPECT_EQ(c.formatDescribe(format.get(), out, sizeof out), static_cast<int>(std::strlen(k.text)));
    EXPECT_STREQ(out, k.text);
  }
  Format format = makeDefault();
  format->flags = 0;
  format->bitrate = 1999;  // integer division: 1 kbps
  char out[200];
  c.formatDescribe(format.get(), out, sizeof out);
  EXPECT_STREQ(out, "Vorbis 1.0, 44100Hz, stereo, 1kbps (0.4q) ");
  EXPECT_EQ(c.formatDescribe(format.get(), out, 11), 10);
  EXPECT_STREQ(out, "Vorbis 1.0");
  EXPECT_EQ(c.formatDescribe(format.get(), nullptr, 0), 42);
}

// A record whose ownerTag points elsewhere is refused by every entry point: free returns 10,
// clone, open and enumerate give null or 0, and get leaves out alone. Open reports error 10, as it
// does for a null record, and the refused record's bytes stay unchanged.
TEST(CodecFormats, RecordsOfAnotherPluginAreRefused) {
  Format own = makeDefault();
  CodecFormat foreign = *own;
  static const char otherPlugin[] = "ogg";
  foreign.ownerTag = otherPlugin;
  const CodecFormat before = foreign;
  const int rate = 22050;
  int out = -1;
  int err = 0;
  EXPECT_EQ(c.formatFree(&foreign), 10);
  EXPECT_EQ(c.formatClone(&foreign), nullptr);
  EXPECT_EQ(c.formatEnumerate(&foreign, ENUM_FIRST), 0);
  EXPECT_EQ(c.formatEnumerate(&foreign, ENUM_NEXT), 0);
  EXPECT_EQ(c.formatSetParam(&foreign, PARAM_RATE, &rate), 0);
  EXPECT_EQ(c.formatGetParam(&foreign, PARAM_RATE, &out), 0);
  EXPECT_EQ(out, -1);
  EXPECT_EQ(c.encoderOpen(&foreign, &err), nullptr);
  EXPECT_EQ(err, 10);
  EXPECT_EQ(c.encoderOpen(nullptr, &err), nullptr);
  EXPECT_EQ(err, 10);
  EXPECT_EQ(std::memcmp(&foreign, &before, sizeof foreign), 0);
}

}  // namespace
