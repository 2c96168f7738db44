#include "apps/cdxhost/host_commands.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "apps/cdxhost/output_file.h"
#include "apps/cdxhost/wav_file.h"

namespace {

constexpr int kExitFailure = 1;
// Frames handed to the encoder per call: the block size the reference encoder reads in, so
// both feed the analysis alike.
constexpr size_t kEncodeFrames = 1024;
// Frames asked of the decoder per read: small enough to place a loss to within a few
// hundredths of a second.
constexpr int kDecodeFrames = 1024;
constexpr size_t kLostPlacesShown = 10;
constexpr const char* kOldKept = "; any file of that name is unchanged";

struct LostAudio {
  int64_t at;       // sample position in the stream, as near as a read finds it
  int64_t samples;
};

// Field names of the codec's comment tags, by tag index.
constexpr const char* kTags[TAG_COUNT] = {"ALBUM", "AUTHOR", "COPYRIGHT", "DATE", "DESCRIPTION", "GENRE",
                                          "LOCATION", "ORGANIZATION", "TITLE", "URL", "VERSION", "SOFTWARE"};

int fail(const std::string& message) {
  std::fprintf(stderr, "cdxhost: %s\n", message.c_str());
  return kExitFailure;
}

std::string reason(int error) { return error != 0 ? std::string(" (") + std::strerror(error) + ")" : std::string(); }

std::string sameFileText(const std::string& output) {
  return output + ": is the input file itself; give the output another name";
}

mode_t currentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

const char* errorText(int code) {
  switch (code) {
    case CODEC_ERR_SAMPLE_FORMAT: return "the format is not supported by the codec";
    case CODEC_ERR_NOT_VORBIS: return "not an Ogg Vorbis stream";
    case CODEC_ERR_OPEN_INPUT: return "cannot open the file";
    case CODEC_ERR_CREATE_OUTPUT: return "cannot create the file";
    case CODEC_ERR_NO_MEMORY: return "out of memory";
    case CODEC_ERR_BUFFER_SIZE: return "the codec has no output buffer size";
    case CODEC_ERR_FOREIGN_FORMAT: return "the format record is not the codec's own";
    default: return "unknown codec error";
  }
}

std::string fixed(double value, int decimals) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  return std::string(text, result.ptr);
}

// Format records are the plug-in's and go back through its own free slot.
struct FormatDeleter {
  const CodecInterface* codec;
  void operator()(CodecFormat* format) const { codec->formatFree(format); }
};
using FormatHandle = std::unique_ptr<CodecFormat, FormatDeleter>;

std::string describe(const CodecInterface& codec, const CodecFormat* format) {
  char text[200];
  codec.formatDescribe(format, text, sizeof text);
  return text;
}

// Loads preset row `row` the way a host walks them: first, then next.
bool loadPresetRow(const CodecInterface& codec, CodecFormat* format, int row) {
  if (codec.formatEnumerate(format, ENUM_FIRST) != 1) return false;
  for (int i = 0; i < row; ++i)
    if (codec.formatEnumerate(format, ENUM_NEXT) != 1) return false;
  return true;
}

bool sameQuality(float a, float b) { return std::fabs(a - b) < 0.01f; }

// The format for a WAV input: an exact preset, or the preset row of the asked quality
// matching the input's rate and channels, or any row of that quality with the input's rate
// and channels set on it.
bool chooseFormat(const CodecInterface& codec, CodecFormat* format, const EncodeOptions& options,
                  const WavReader& wav, std::string& error) {
  if (options.preset >= 0) {
    if (!loadPresetRow(codec, format, options.preset)) {
      error = "there is no preset " + std::to_string(options.preset) + " (see: cdxhost formats)";
      return false;
    }
    if (format->rate != wav.rate || format->channels != wav.channels) {
      error = "preset " + std::to_string(options.preset) + " is " + std::to_string(format->rate) +
              " Hz with " + std::to_string(format->channels) + " channel(s), but " + options.input +
              " is " + std::to_string(wav.rate) + " Hz with " + std::to_string(wav.channels) +
              "; choose a matching preset or use --quality";
      return false;
    }
    return true;
  }
  int matchingRow = -1, qualityRow = -1;
  for (int more = codec.formatEnumerate(format, ENUM_FIRST), row = 0; more == 1;
       more = codec.formatEnumerate(format, ENUM_NEXT), ++row) {
    if (!sameQuality(format->quality, options.quality)) continue;
    if (qualityRow < 0) qualityRow = row;
    if (matchingRow < 0 && format->rate == wav.rate && format->channels == wav.channels) matchingRow = row;
  }
  if (qualityRow < 0) {
    error = "quality " + fixed(options.quality, 2) + " is not offered; the presets go from -0.1 to 1.0 in steps of 0.1";
    return false;
  }
  if (!loadPresetRow(codec, format, matchingRow >= 0 ? matchingRow : qualityRow)) {
    error = "the codec refused its own preset list";
    return false;
  }
  if (matchingRow < 0 && (codec.formatSetParam(format, PARAM_RATE, &wav.rate) != 1 ||
                          codec.formatSetParam(format, PARAM_CHANNELS, &wav.channels) != 1)) {
    error = "the codec cannot encode " + std::to_string(wav.rate) + " Hz with " +
            std::to_string(wav.channels) + " channels (1 or 2 channels, up to 95999 Hz)";
    return false;
  }
  return true;
}

// A FIELD=value comment whose field is one of the codec's tags goes in by tag index; anything
// else goes in as a whole comment text.
void addComment(const CodecInterface& codec, EncoderFile* file, const std::string& comment) {
  const size_t equals = comment.find('=');
  if (equals != std::string::npos) {
    std::string field = comment.substr(0, equals);
    for (char& c : field)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (int tag = 0; tag < TAG_COUNT; ++tag) {
      if (field == kTags[tag]) {
        codec.encoderFileAddComment(file, tag, comment.c_str() + equals + 1);
        return;
      }
    }
  }
  codec.encoderFileAddComment(file, TAG_WHOLE_COMMENT, comment.c_str());
}

}  // namespace

int listFormats(const CodecInterface& codec) {
  char name[64], extension[16];
  codec.getCodecString(0, name, sizeof name);
  codec.getCodecString(1, extension, sizeof extension);
  std::printf("codec: %s (.%s)\npresets (* = default):\n", name, extension);
  FormatHandle format(codec.formatCreateDefault(), FormatDeleter{&codec});
  if (!format) return fail("out of memory");
  for (int more = codec.formatEnumerate(format.get(), ENUM_FIRST), row = 0; more == 1;
       more = codec.formatEnumerate(format.get(), ENUM_NEXT), ++row) {
    const bool isDefault = codec.formatGetParamValue(format.get(), PARAM_DEFAULT_PRESET) == 1;
    std::printf("  %2d%c %s\n", row, isDefault ? '*' : ' ', describe(codec, format.get()).c_str());
  }
  return 0;
}

int encodeWav(const CodecInterface& codec, const EncodeOptions& options) {
  if (sameFile(options.input, options.output)) return fail(sameFileText(options.output));
  WavReader wav;
  std::string error;
  if (!wav.open(options.input, error)) return fail(error);
  FormatHandle format(codec.formatCreateDefault(), FormatDeleter{&codec});
  if (!format) return fail("out of memory");
  if (!chooseFormat(codec, format.get(), options, wav, error)) return fail(error);
  const int pcm16 = SAMPLE_FORMAT_PCM16;
  codec.formatSetParam(format.get(), PARAM_SAMPLE_FORMAT, &pcm16);

  // The encoded files are their owner's alone.
  OutputFile output;
  if (!output.begin(options.output, 0600, error)) return fail(error);
  int err = 0;
  EncoderFile* file = codec.encoderFileCreate(output.temp.c_str(), format.get(), &err);
  if (file == nullptr) return fail(options.output + ": " + errorText(err));
  for (const std::string& comment : options.comments) addComment(codec, file, comment);

  std::vector<unsigned char> block(kEncodeFrames * static_cast<size_t>(wav.channels) * 2);
  bool ok = true;
  errno = 0;
  for (size_t frames; ok && (frames = wav.readFrames(block.data(), kEncodeFrames)) > 0;) {
    const int bytes = static_cast<int>(frames) * wav.channels * 2;
    ok = codec.encoderFileWrite(file, block.data(), bytes) == bytes;
  }
  const int writeErrno = errno;
  const bool closed = codec.encoderFileClose(file) == 0;
  if (wav.cutShort) return fail(options.input + ": the file ended before its audio did; nothing was written");
  if (!ok || !closed)
    return fail(options.output + ": writing the Ogg Vorbis file failed" + reason(writeErrno) + kOldKept);
  if (!output.commit(error)) return fail(error);
  std::fprintf(stderr, "cdxhost: %s: %lld samples, %s\n", options.output.c_str(),
               static_cast<long long>(wav.frames), describe(codec, format.get()).c_str());
  return 0;
}

int decodeOgg(const CodecInterface& codec, const DecodeOptions& options) {
  if (sameFile(options.input, options.output)) return fail(sameFileText(options.output));
  int err = 0;
  VorbisDecoder* decoder = codec.decoderOpenFile(options.input.c_str(), SAMPLE_FORMAT_PCM16, &err);
  if (decoder == nullptr) return fail(options.input + ": " + errorText(err));
  struct Closer {
    const CodecInterface& codec;
    VorbisDecoder* decoder;
    ~Closer() { codec.decoderClose(decoder); }
  } closer{codec, decoder};

  FormatHandle format(codec.decoderGetFormat(decoder), FormatDeleter{&codec});
  if (!format) return fail("out of memory");
  if (options.startSample >= 0 && codec.decoderSeekPcm(decoder, options.startSample) != 0)
    return fail(options.input + ": cannot seek to sample " + std::to_string(options.startSample) +
                " (the stream has " + std::to_string(codec.decoderPcmTotal(decoder)) + " samples)");
  if (options.startTime >= 0 && codec.decoderSeekTime(decoder, options.startTime) != 0)
    return fail(options.input + ": cannot seek to " + fixed(options.startTime, 3) + " s (the stream lasts " +
                fixed(codec.decoderTimeTotal(decoder), 3) + " s)");

  OutputFile output;
  std::string error;
  if (!output.begin(options.output, 0666 & ~currentUmask(), error)) return fail(error);
  WavWriter wav;
  if (!wav.create(output.temp, format->rate, format->channels, error))
    return fail(options.output + ": cannot write the file");
  // The decoder goes on past a hole in the stream; its read position then jumps past the audio
  // that was lost, which is how the lost parts are found and told.
  const int frameBytes = format->channels * 2;
  std::vector<unsigned char> buffer(static_cast<size_t>(kDecodeFrames * frameBytes));
  std::vector<LostAudio> lost;
  int64_t position = codec.decoderPcmTell(decoder);
  int64_t decoded = 0;
  bool ok = true;
  errno = 0;
  for (int got; ok && (got = codec.decoderRead(decoder, buffer.data(), static_cast<int>(buffer.size()))) > 0;) {
    ok = wav.write(buffer.data(), static_cast<size_t>(got));
    const int64_t frames = got / frameBytes;
    decoded += frames;
    position += frames;
    const int64_t now = codec.decoderPcmTell(decoder);
    if (now > position) lost.push_back({position - frames, now - position});
    if (now >= 0) position = now;
  }
  const int writeErrno = errno;
  const int64_t total = codec.decoderPcmTotal(decoder);
  if (ok && total > position) lost.push_back({position, total - position});
  if (!wav.finish() || !ok)
    return fail(options.output + ": writing the WAVE file failed" + reason(writeErrno) + kOldKept);
  if (!output.commit(error)) return fail(error);
  if (lost.empty()) return 0;

  const double rate = format->rate;
  int64_t lostSamples = 0;
  for (size_t i = 0; i < lost.size(); ++i) {
    lostSamples += lost[i].samples;
    if (i < kLostPlacesShown)
      std::fprintf(stderr, "cdxhost: %s: %lld samples (%s s) lost near %s s: damaged or missing data\n",
                   options.input.c_str(), static_cast<long long>(lost[i].samples),
                   fixed(lost[i].samples / rate, 3).c_str(), fixed(lost[i].at / rate, 3).c_str());
  }
  if (lost.size() > kLostPlacesShown)
    std::fprintf(stderr, "cdxhost: %s: and %zu more places\n", options.input.c_str(), lost.size() - kLostPlacesShown);
  return fail(options.input + ": only " + std::to_string(decoded) + " of " +
              std::to_string(decoded + lostSamples) + " samples could be decoded; " + options.output +
              " holds those, without the lost parts");
}

int showInfo(const CodecInterface& codec, const std::string& input) {
  int err = 0;
  VorbisDecoder* decoder = codec.decoderOpenFile(input.c_str(), SAMPLE_FORMAT_PCM16, &err);
  if (decoder == nullptr) return fail(input + ": " + errorText(err));
  FormatHandle format(codec.decoderGetFormat(decoder), FormatDeleter{&codec});
  if (!format) {
    codec.decoderClose(decoder);
    return fail("out of memory");
  }
  std::printf("file: %s\nformat: %s\nchannels: %d\nrate: %d\nsamples: %lld\nseconds: %s\n", input.c_str(),
              describe(codec, format.get()).c_str(), format->channels, format->rate,
              static_cast<long long>(codec.decoderPcmTotal(decoder)),
              fixed(codec.decoderTimeTotal(decoder), 3).c_str());
  std::printf("comments:\n");
  for (int tag = TAG_WHOLE_COMMENT; tag < TAG_COUNT; ++tag) {
    const int length = codec.decoderGetComment(decoder, tag, nullptr, 0);
    if (length <= 0) continue;
    std::string text(static_cast<size_t>(length) + 1, '\0');
    text.resize(static_cast<size_t>(codec.decoderGetComment(decoder, tag, text.data(), length + 1)));
    if (tag == TAG_WHOLE_COMMENT)
      std::printf("  %s\n", text.c_str());
    else
      std::printf("  %s=%s\n", kTags[tag], text.c_str());
  }
  codec.decoderClose(decoder);
  return 0;
}
