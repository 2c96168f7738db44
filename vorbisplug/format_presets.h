// The constant table of the 94 format presets the plug-in offers.
#pragma once

struct FormatPreset {
  float quality;
  int bitrate;
  int rate;
  int channels;
  int reserved;
  int flags;
};

const FormatPreset& formatPreset(int index);  // index in 0..PRESET_COUNT-1
