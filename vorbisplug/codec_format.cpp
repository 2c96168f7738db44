// The format record: creation, presets, parameters and its one-line description.
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>

#include "vorbisplug/codec_interface.h"
#include "vorbisplug/format_presets.h"
#include "vorbisplug/owner_tag.h"
#include "vorbisplug/sample_format.h"
#include "vorbisplug/text_copy.h"

namespace {

// The largest rate setParam accepts for PARAM_RATE; 1 through 95999 pass.
constexpr int kMaxRate = 95999;

// Copies six preset fields; presetIndex and sampleFormat keep their values, so callers set them
// separately.
void loadPreset(CodecFormat* format, int index) {
  const FormatPreset& preset = formatPreset(index);
  format->quality = preset.quality;
  format->bitrate = preset.bitrate;
  format->rate = preset.rate;
  format->channels = preset.channels;
  format->reserved = preset.reserved;
  format->flags = preset.flags;
}

// Appends text at *pos while it fits (one byte is kept for the terminator).
void append(char* buffer, size_t size, size_t* pos, const char* text, size_t length) {
  // Needs *pos < size. Example: size 200, pos 195 and length 10 cut length to 4, leaving pos at
  // 199, the terminator's byte.
  if (*pos + length >= size) length = size - 1 - *pos;
  std::memcpy(buffer + *pos, text, length);
  *pos += length;
}

void append(char* buffer, size_t size, size_t* pos, const char* text) {
  append(buffer, size, pos, text, std::strlen(text));
}

// Formatting goes through to_chars so that the text never depends on the host's locale.
void appendInt(char* buffer, size_t size, size_t* pos, int value) {
  // 16 bytes hold any int with its sign, so this conversion cannot run out of room.
  char digits[16];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  append(buffer, size, pos, digits, static_cast<size_t>(result.ptr - digits));
}

void appendFixed1(char* buffer, size_t size, size_t* pos, double value) {
  // Fixed notation writes every integer digit of the value, hence the large buffer; if conversion
  // still fails, nothing is appended.
  char digits[400];
  const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 1);
  if (result.ec != std::errc()) return;
  append(buffer, size, pos, digits, static_cast<size_t>(result.ptr - digits));
}

}  // namespace

bool CodecFormat::isOwn(const CodecFormat* format) {
  // Compares the tag's address, not its text, so only records this plug-in created or cloned count
  // as its own.
  return format != nullptr && format->ownerTag == kVorbisExtension;
}

CodecFormat* CodecFormat::createDefault() {
  // calloc zeroes every field, so with no preset flagged as default the record keeps zero settings
  // and presetIndex 0.
  auto* format = static_cast<CodecFormat*>(std::calloc(1, sizeof(CodecFormat)));
  if (format == nullptr) return nullptr;
  format->ownerTag = kVorbisExtension;
  for (int index = 0; index < PRESET_COUNT; ++index) {
    if (formatPreset(index).flags & FORMAT_FLAG_DEFAULT) {
      loadPreset(format, index);
      format->presetIndex = index;
      break;
    }
  }
  format->sampleFormat = SAMPLE_FORMAT_DEFAULT;
  return format;
}

CodecFormat* CodecFormat::clone(const CodecFormat* format) {
  if (!isOwn(format)) return nullptr;
  // The copy carries the same owner tag, so the clone is the plug-in's own and free releases it.
  auto* copy = static_cast<CodecFormat*>(std::malloc(sizeof(CodecFormat)));
  if (copy == nullptr) return nullptr;
  *copy = *format;
  return copy;
}

// Freeing null succeeds; a record made elsewhere is left alone and reported as foreign.
int CodecFormat::free(CodecFormat* format) {
  if (format == nullptr) return 0;
  if (!isOwn(format)) return CODEC_ERR_FOREIGN_FORMAT;
  std::free(format);
  return 0;
}

// Returns 1 when a preset was loaded. ENUM_FIRST goes to index 0, ENUM_NEXT steps on (held at
// INT_MAX), and other modes reload the current index. Stepping past the last preset (93 to 94)
// returns 0 and leaves the fields as they were.
int CodecFormat::enumerate(CodecFormat* format, int mode) {
  if (!isOwn(format)) return 0;
  switch (mode) {
    case ENUM_FIRST: format->presetIndex = 0; break;
    case ENUM_NEXT:
      if (format->presetIndex < INT_MAX) ++format->presetIndex;
      break;
    case ENUM_END: return 0;
    default: break;
  }
  if (format->presetIndex < 0 || format->presetIndex >= PRESET_COUNT) return 0;
  loadPreset(format, format->presetIndex);
  return 1;
}

int CodecFormat::setParam(CodecFormat* format, int param, const int* value) {
  if (!isOwn(format) || value == nullptr) return 0;
  const int v = *value;
  switch (param) {
    case PARAM_BITRATE:
      // Kept for the description only: the encoder runs on quality, not on a bit rate.
      format->bitrate = v;
      // The bit rate is stored, yet the call reports it as not taken.
      return 0;
    case PARAM_RATE:
      if (v < 1 || v > kMaxRate) return 0;
      format->rate = v;
      return 1;
    case PARAM_CHANNELS:
      if (v != 1 && v != 2) return 0;
      format->channels = v;
      return 1;
    case PARAM_SAMPLE_FORMAT:
      if (v != SAMPLE_FORMAT_PCM16) return 0;
      format->sampleFormat = v;
      return 1;
    // VBR cannot be turned off: a nonzero value is reported taken and zero refused; nothing is
    // stored.
    case PARAM_VBR: return v != 0 ? 1 : 0;
    default: return 0;
  }
}

int CodecFormat::setParamV(CodecFormat* format, int param, ...) {
  va_list args;
  va_start(args, param);
  // Reads exactly one int after param, then goes through setParam's checks.
  const int value = va_arg(args, int);
  va_end(args);
  return setParam(format, param, &value);
}

// Returns the byte count written (sizeof(int)), or 0 for a foreign record or an unknown parameter;
// out may be null to test a parameter only.
int CodecFormat::getParam(const CodecFormat* format, int param, int* out) {
  if (!isOwn(format)) return 0;
  int value;
  switch (param) {
    case PARAM_BITRATE: value = format->bitrate; break;
    case PARAM_RATE: value = format->rate; break;
    case PARAM_CHANNELS: value = format->channels; break;
    case PARAM_SAMPLE_FORMAT: value = format->sampleFormat; break;
    case PARAM_VBR: value = 1; break;
    case PARAM_DEFAULT_PRESET: value = (format->flags & FORMAT_FLAG_DEFAULT) ? 1 : 0; break;
    default: return 0;
  }
  if (out != nullptr) *out = value;
  return static_cast<int>(sizeof(int));
}

int CodecFormat::getParamValue(const CodecFormat* format, int param) {
  int value = 0;
  // A failed query and a real value of 0 both return 0.
  return getParam(format, param, &value) != 0 ? value : 0;
}

// Example: 44100 Hz, two channels, bitrate 128000, quality 0.4 and the VBR flag give "Vorbis 1.0,
// 44100Hz, stereo, 128kbps (0.4q) VBR". Any channel count but 1 reads as stereo. Without the flag
// the text ends in a space.
int CodecFormat::describe(const CodecFormat* format, char* out, int capacity) {
  if (!isOwn(format)) return copyTruncated(out, capacity, "");
  char text[200];
  size_t pos = 0;
  append(text, sizeof text, &pos, "Vorbis 1.0, ");
  appendInt(text, sizeof text, &pos, format->rate);
  append(text, sizeof text, &pos, "Hz, ");
  append(text, sizeof text, &pos, format->channels == 1 ? "mono" : "stereo");
  append(text, sizeof text, &pos, ", ");
  appendInt(text, sizeof text, &pos, format->bitrate / 1000);
  append(text, sizeof text, &pos, "kbps (");
  appendFixed1(text, sizeof text, &pos, format->quality);
  append(text, sizeof text, &pos, "q) ");
  append(text, sizeof text, &pos, (format->flags & FORMAT_FLAG_VBR) ? "VBR" : "");
  // append never moves pos past 199, so the terminator fits.
  text[pos] = '\0';
  return copyTruncated(out, capacity, text);
}

// Codes 2 and 3 give 2 and 4 bytes; any other code, SAMPLE_FORMAT_DEFAULT included, gives 0.
int bytesPerSample(int sampleFormat) {
  switch (sampleFormat) {
    case 2: return 2;
    case 3: return 4;
    default: return 0;
  }
}
