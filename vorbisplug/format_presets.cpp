/*
 * Builds the preset table at compile time from eight groups, one per rate and channel count, each
 * giving a bitrate for each quality row, and marks two rows as defaults. formatPreset indexes this
 * table.
 */
#include "vorbisplug/format_presets.h"

#include <array>

#include "vorbisplug/codec_interface.h"

namespace {

// Written out rather than computed so every quality is the float nearest its decimal value.
constexpr float kQualities[12] = {1.0f, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f,
                                  0.4f, 0.3f, 0.2f, 0.1f, 0.0f, -0.1f};

// rows limits how many of the twelve qualities this group yields.
struct PresetGroup {
  int rate;
  int channels;
  int rows;          // 11 (down to quality 0.0) or 12 (down to -0.1)
  int bitrates[12];
};

// Rows 0 to 10 fall by step each, and row 11 takes last: for 11025 Hz stereo, row 3 is 100000 -
// 3*6000 = 82000 and row 11 is 24000.
constexpr int stepped(int first, int step, int row, int last) {
  return row < 11 ? first - step * row : last;
}

constexpr PresetGroup steppedGroup(int rate, int channels, int first, int step, int last) {
  PresetGroup group{rate, channels, 12, {}};
  for (int row = 0; row < 12; ++row) group.bitrates[row] = stepped(first, step, row, last);
  return group;
}

constexpr PresetGroup kGroups[8] = {
    {44100, 2, 11, {500000, 320000, 256000, 224000, 192000, 160000, 128000, 112000, 96000, 80000, 64000}},
    {44100, 1, 11, {250000, 160000, 135000, 115000, 105000, 85000, 75000, 70000, 60000, 50000, 40000}},
    {22050, 2, 12, {180000, 164000, 148000, 132000, 116000, 100000, 90000, 80000, 70000, 60000, 50000, 32000}},
    {22050, 1, 12, {90000, 82000, 74000, 66000, 58000, 50000, 45000, 40000, 35000, 30000, 25000, 16000}},
    steppedGroup(11025, 2, 100000, 6000, 24000),
    steppedGroup(11025, 1, 50000, 3000, 12000),
    steppedGroup(8000, 2, 84000, 5600, 16000),
    steppedGroup(8000, 1, 42000, 2800, 8000),
};

// The 0.4 rows of the two 44.1 kHz groups are the defaults a host falls back to.
constexpr int kDefaultRows[] = {6, 17};

// index runs across the groups in order: the first two groups give 11 rows each (indices 0 to 21)
// and the other six give 12 each, for 22 + 72 = 94. Index 6 is row 6 of the first group and index
// 17 is row 6 of the second (11 + 6).
constexpr std::array<FormatPreset, PRESET_COUNT> buildTable() {
  std::array<FormatPreset, PRESET_COUNT> table{};
  int index = 0;
  for (const PresetGroup& group : kGroups) {
    for (int row = 0; row < group.rows; ++row) {
      int flags = FORMAT_FLAG_VBR;
      for (int defaultRow : kDefaultRows)
        if (defaultRow == index) flags |= FORMAT_FLAG_DEFAULT;
      table[index] = {kQualities[row], group.bitrates[row], group.rate, group.channels, 2, flags};
      ++index;
    }
  }
  return table;
}

constexpr std::array<FormatPreset, PRESET_COUNT> kPresets = buildTable();

static_assert(kPresets[93].rate == 8000 && kPresets[93].bitrate == 8000, "all 94 rows filled");
static_assert(kPresets[6].flags == 3 && kPresets[17].flags == 3 && kPresets[5].flags == 1);

}  // namespace

const FormatPreset& formatPreset(int index) { return kPresets[index]; }
