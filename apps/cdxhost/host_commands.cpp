/*
 * Carries out cdxhost's commands against a loaded codec's function table: listing presets,
 * encoding a WAVE file to Ogg Vorbis, decoding Ogg Vorbis to WAVE, and printing a stream's
 * information. Format records and decoders the plug-in hands out are held in unique_ptr handles
 * that return them through its own free and close slots. Encode and decode write to OutputFile's
 * temporary path and commit it only after a clean finish. Decode and info read the file twice: the
 * decoder gives the audio, while surveyStream reads the pages apart and StreamTimeline turns them
 * into positions for the damage report and the link listing. Each failure prints one cdxhost: line
 * on stderr and returns a nonzero status.
 */
#include "apps/cdxhost/host_commands.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>

#include "apps/cdxhost/channel_order.h"
#include "apps/cdxhost/damage_report.h"
#include "apps/cdxhost/input_file.h"
#include "apps/cdxhost/number_text.h"
#include "apps/cdxhost/output_file.h"
#include "apps/cdxhost/printable_text.h"
#include "apps/cdxhost/stream_decode.h"
#include "apps/cdxhost/stream_survey.h"
#include "apps/cdxhost/wav_file.h"

namespace {

// Status 1 for a failed run; 2 marks a usage error such as a preset or quality the codec does not
// offer.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
// Frames handed to the encoder per call: the block size the reference encoder reads in, so
// both feed the analysis alike.
constexpr size_t kEncodeFrames = 1024;
// Added to write failures, which return before output.commit is reached.
constexpr const char* kOldKept = "; any file of that name is unchanged";

// Field names of the codec's comment tags, by tag index.
constexpr const char* kTags[TAG_COUNT] = {"ALBUM", "AUTHOR", "COPYRIGHT", "DATE", "DESCRIPTION", "GENRE",
                                          "LOCATION", "ORGANIZATION", "TITLE", "URL", "VERSION", "SOFTWARE"};

// Prints the message after the cdxhost: prefix and hands back the status, so callers can write
// return fail(...) directly.
int fail(const std::string& message, int status = kExitFailure) {
  std::fprintf(stderr, "cdxhost: %s\n", message.c_str());
  return status;
}

// An error of 0 adds nothing; any other errno adds its strerror text in parentheses, e.g. " (No
// space left on device)".
std::string reason(int error) { return error != 0 ? std::string(" (") + std::strerror(error) + ")" : std::string(); }

std::string sameFileText(const std::string& output) {
  return output + ": is the input file itself; give the output another name";
}

// The umask can only be read by setting it, so it is set to 0 and put back at once; decode uses it
// to give its output the usual new-file permissions.
mode_t currentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// A code not listed here reads as an unknown codec error.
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

// Format records and decoders are the plug-in's and go back through its own free and close slots.
struct FormatDeleter {
  // The table whose formatFree slot releases the record; it must outlive every handle that points
  // to it.
  const CodecInterface* codec;
  void operator()(CodecFormat* format) const { codec->formatFree(format); }
};
using FormatHandle = std::unique_ptr<CodecFormat, FormatDeleter>;

struct DecoderCloser {
  const CodecInterface* codec;
  void operator()(VorbisDecoder* decoder) const { codec->decoderClose(decoder); }
};
using DecoderHandle = std::unique_ptr<VorbisDecoder, DecoderCloser>;

// The description is taken up to its first zero byte, so the plug-in must terminate it within the
// 200 bytes.
std::string describe(const CodecInterface& codec, const CodecFormat* format) {
  char text[200];
  codec.formatDescribe(format, text, sizeof text);
  return text;
}

// Loads preset row `row` the way a host walks them: first, then next.
bool loadPresetRow(const CodecInterface& codec, CodecFormat* format, int row) {
  // Row 0 needs only ENUM_FIRST; row 3 needs FIRST and three NEXT calls. Any result other than 1
  // means the list ran out before the row.
  if (codec.formatEnumerate(format, ENUM_FIRST) != 1) return false;
  for (int i = 0; i < row; ++i)
    if (codec.formatEnumerate(format, ENUM_NEXT) != 1) return false;
  return true;
}

bool sameQuality(float a, float b) { return std::fabs(a - b) < 0.01f; }

// The format for a WAV input: an exact preset, or the preset row of the asked quality
// matching the input's rate and channels, or any row of that quality with the input's rate
// and channels set on it.
// A preset or quality the codec does not offer is a usage error (usageError is set).
bool chooseFormat(const CodecInterface& codec, CodecFormat* format, const EncodeOptions& options,
                  const WavReader& wav, std::string& error, bool& usageError) {
  // Cleared first so that a false return without a usage problem reads as an ordinary failure.
  usageError = false;
  // An explicit preset wins over the quality: it must exist and match the WAV's rate and channels
  // exactly, since nothing is adjusted on it.
  if (options.preset >= 0) {
    if (!loadPresetRow(codec, format, options.preset)) {
      error = "there is no preset " + std::to_string(options.preset) + " (see: cdxhost formats)";
      usageError = true;
      return false;
    }
    // A mismatch is not a usage error: the preset exists, and the message points to a matching
    // preset or --quality.
    if (format->rate != wav.rate || format->channels != wav.channels) {
      error = "preset " + std::to_string(options.preset) + " is " + std::to_string(format->rate) +
              " Hz with " + std::to_string(format->channels) + " channel(s), but " + options.input +
              " is " + std::to_string(wav.rate) + " Hz with " + std::to_string(wav.channels) +
              "; choose a matching preset or use --quality";
      return false;
    }
    return true;
  }
  // One pass over all rows remembers the first row of the asked quality and the first such row
  // whose rate and channels match the input; for quality 0.5 and a 48000 Hz stereo file, a 44100
  // Hz row may be qualityRow and a later 48000 Hz stereo row matchingRow.
  int matchingRow = -1, qualityRow = -1;
  for (int more = codec.formatEnumerate(format, ENUM_FIRST), row = 0; more == 1;
       more = codec.formatEnumerate(format, ENUM_NEXT), ++row) {
    if (!sameQuality(format->quality, options.quality)) continue;
    if (qualityRow < 0) qualityRow = row;
    if (matchingRow < 0 && format->rate == wav.rate && format->channels == wav.channels) matchingRow = row;
  }
  // No row at all has the asked quality, so the value is outside what the codec offers.
  if (qualityRow < 0) {
    error = "quality " + fixedText(options.quality, 2) + " is not offered; the presets go from -0.1 to 1.0 in steps of 0.1";
    usageError = true;
    return false;
  }
  // The walk has moved past the chosen row, so a second walk loads it again.
  if (!loadPresetRow(codec, format, matchingRow >= 0 ? matchingRow : qualityRow)) {
    error = "the codec refused its own preset list";
    return false;
  }
  // With no matching row, the quality row's rate and then its channels are replaced by the
  // input's; if the rate is refused, the channels are not tried, and either refusal is an ordinary
  // failure rather than a usage error.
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
  // Only the text before the first '=' is the field. It is upper-cased in ASCII so that title=...
  // matches TITLE, and everything after that '=' is passed on as the value.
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
  // With no '=' or an unknown field, the whole text goes in unchanged, field case included.
  codec.encoderFileAddComment(file, TAG_WHOLE_COMMENT, comment.c_str());
}

// The quality is not in the file: the nearest preset's, by nominal bit rate, among the presets
// of the file's channels in the nearest rate group at or above its rate.
std::string qualityEstimate(const CodecInterface& codec, const VorbisIdentification& declared) {
  FormatHandle format(codec.formatCreateDefault(), FormatDeleter{&codec});
  // Empty when the codec cannot make a format or the header gives no positive nominal bitrate,
  // since there is then nothing to compare.
  if (!format || declared.nominalBitrate <= 0) return {};
  // First pass, among presets with the file's channel count: the lowest rate at or above the
  // file's rate, or failing that the highest rate. A 22050 Hz file with presets at 16000, 32000
  // and 44100 Hz uses 32000.
  int nearestAbove = 0, highest = 0;
  for (int more = codec.formatEnumerate(format.get(), ENUM_FIRST); more == 1;
       more = codec.formatEnumerate(format.get(), ENUM_NEXT)) {
    if (format->channels != declared.channels) continue;
    highest = std::max(highest, format->rate);
    if (format->rate >= declared.rate && (nearestAbove == 0 || format->rate < nearestAbove)) nearestAbove = format->rate;
  }
  const int groupRate = nearestAbove > 0 ? nearestAbove : highest;
  bool found = false;
  float quality = 0;
  int64_t nearest = 0;
  // Second pass: within that rate group, the preset whose bitrate lies nearest the nominal one
  // gives the quality. On a tie the earlier row is kept, since only a strictly smaller distance
  // replaces it.
  for (int more = codec.formatEnumerate(format.get(), ENUM_FIRST); more == 1;
       more = codec.formatEnumerate(format.get(), ENUM_NEXT)) {
    if (format->channels != declared.channels || format->rate != groupRate) continue;
    const int64_t distance = std::llabs(static_cast<int64_t>(format->bitrate) - declared.nominalBitrate);
    if (!found || distance < nearest) {
      found = true;
      nearest = distance;
      quality = format->quality;
    }
  }
  // Empty only when no preset has the file's channel count; otherwise the group rate comes from
  // one of those presets, and some row is found.
  return found ? fixedText(quality, 1) : std::string();
}

// The format line of info: what the identification header says, and the quality marked as the
// estimate it is.
std::string declaredFormat(const CodecInterface& codec, const VorbisIdentification& declared) {
  std::string text = "Vorbis, " + std::to_string(declared.rate) + " Hz, ";
  text += declared.channels == 1 ? "mono" : declared.channels == 2 ? "stereo" : std::to_string(declared.channels) + " channels";
  if (declared.nominalBitrate <= 0) return text + ", no nominal bitrate";
  const int32_t bitrate = declared.nominalBitrate;
  // Whole kilobits print as integers and others with three decimals: 128000 gives 128, and 112500
  // gives 112.500.
  text += ", nominal bitrate " + (bitrate % 1000 == 0 ? std::to_string(bitrate / 1000) : fixedText(bitrate / 1000.0, 3)) + " kbps";
  const std::string quality = qualityEstimate(codec, declared);
  if (!quality.empty()) text += " (about quality " + quality + ", estimated from the bitrate)";
  return text;
}

// Seconds as asked: fixed with three decimals, or as short as can be where that would be too long.
std::string secondsText(double seconds) {
  // Below 1e12 s the fixed form is used. Above that, to_chars gives the shortest text that reads
  // back as the same double, such as 1e+20.
  if (seconds < 1e12) return fixedText(seconds, 3);
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, seconds);
  return std::string(text, result.ptr);
}

// A file the decoder refuses: what its pages show of why, where they show it.
int failToOpen(const std::string& input, const std::string& path, int err) {
  StreamSurvey survey;
  // Only a not-Vorbis refusal is looked into; any other code, or a file the survey cannot read,
  // gets the codec's own text.
  if (err != CODEC_ERR_NOT_VORBIS || !surveyStream(path, survey)) return fail(input + ": " + errorText(err));
  // With no Vorbis link but links of other codecs, the first of those is named.
  if (survey.links.empty() && !survey.otherCodecs.empty()) {
    const OtherCodecLink& other = survey.otherCodecs[0];
    return fail(input + ": " + (other.codec.empty() ? "its stream is of another codec" : "it is " + other.codec + ", another codec") +
                ", not Vorbis, so no audio can be decoded");
  }
  if (survey.links.empty()) return fail(input + ": " + errorText(err));
  const StreamLink& first = survey.links[0];
  // In a chained stream, the first link's reason stands for the whole refusal.
  if (survey.linkCount() > 1)
    return fail(input + ": no link of the chained stream can be decoded (link " + std::to_string(first.number) + ": " +
                undecodableReason(first.decoding) + ")");
  // Where the pages show nothing wrong with the headers, the decoder refused them all the same.
  const bool headersRefused = first.decodable() || first.decoding == StreamLink::Decoding::CommentsRefused ||
                              first.decoding == StreamLink::Decoding::SetUpRefused;
  // The comment header is blamed when the decoder refused the comments or the survey could not
  // read them; otherwise the set-up header is.
  if (headersRefused && (first.decoding == StreamLink::Decoding::CommentsRefused || !first.commentsRead))
    return fail(input + ": its comment header is damaged, and the decoder cannot read the stream without it");
  if (headersRefused)
    return fail(input + ": its set-up header is damaged (the decoder refuses it), so no audio can be decoded");
  // Otherwise the pages themselves show why, in undecodableReason's words.
  return fail(input + ": " + undecodableReason(first.decoding) + ", so no audio can be decoded");
}

void printComments(const StreamLink& link, const char* indent) {
  // Unreadable comments print a single line instead of an empty list.
  if (!link.commentsRead) {
    std::printf("%scomments: cannot be read\n", indent);
    return;
  }
  std::printf("%scomments:\n", indent);
  // Each comment passes through escapedForDisplay before it is printed.
  for (const std::string& comment : link.comments.comments)
    std::printf("%s  %s\n", indent, escapedForDisplay(comment).c_str());
}

// Vorbis streams that play beside the link in the same file: decode takes the first only.
void printOtherTracks(const CodecInterface& codec, const StreamLink& link, const char* indent) {
  // declaredFormat gives each track its own format line, quality estimate included.
  for (const VorbisIdentification& track : link.otherTracks)
    std::printf("%sother track (not decoded): %s\n", indent, declaredFormat(codec, track).c_str());
}

}  // namespace

int listFormats(const CodecInterface& codec) {
  char name[64], extension[16];
  // Strings 0 and 1 are printed as the codec's name and its file extension.
  codec.getCodecString(0, name, sizeof name);
  codec.getCodecString(1, extension, sizeof extension);
  std::printf("codec: %s (.%s)\npresets (* = default):\n", name, extension);
  FormatHandle format(codec.formatCreateDefault(), FormatDeleter{&codec});
  if (!format) return fail("out of memory");
  // The printed row number is what a preset option selects, because chooseFormat walks the same
  // list from ENUM_FIRST.
  for (int more = codec.formatEnumerate(format.get(), ENUM_FIRST), row = 0; more == 1;
       more = codec.formatEnumerate(format.get(), ENUM_NEXT), ++row) {
    // PARAM_DEFAULT_PRESET reads 1 on a row the codec counts as its default.
    const bool isDefault = codec.formatGetParamValue(format.get(), PARAM_DEFAULT_PRESET) == 1;
    std::printf("  %2d%c %s\n", row, isDefault ? '*' : ' ', describe(codec, format.get()).c_str());
  }
  return 0;
}

int encodeWav(const CodecInterface& codec, const EncodeOptions& options) {
  // Checked before the WAV is opened or any output begun, since encoding a file onto itself would
  // replace its source.
  if (sameFile(options.input, options.output)) return fail(sameFileText(options.output));
  WavReader wav;
  std::string error;
  if (!wav.open(options.input, error)) return fail(error);
  FormatHandle format(codec.formatCreateDefault(), FormatDeleter{&codec});
  if (!format) return fail("out of memory");
  bool usageError = false;
  if (!chooseFormat(codec, format.get(), options, wav, error, usageError))
    return fail(error, usageError ? kExitUsage : kExitFailure);
  const int pcm16 = SAMPLE_FORMAT_PCM16;
  // Asked for 16-bit PCM to match the frames the WAV reader fills.
  codec.formatSetParam(format.get(), PARAM_SAMPLE_FORMAT, &pcm16);

  // The encoded files are their owner's alone.
  OutputFile output;
  if (!output.begin(options.output, 0600, error)) return fail(error);
  int err = 0;
  // The codec writes to the temporary path; the asked name is only reached through commit below.
  EncoderFile* file = codec.encoderFileCreate(output.temp.c_str(), format.get(), &err);
  if (file == nullptr) return fail(options.output + ": " + errorText(err));
  // Each comment is added in the order given.
  for (const std::string& comment : options.comments) addComment(codec, file, comment);

  // One block holds kEncodeFrames frames of 16-bit samples, so 1024 stereo frames take 4096 bytes.
  std::vector<unsigned char> block(kEncodeFrames * static_cast<size_t>(wav.channels) * 2);
  bool ok = true;
  // Cleared so that an errno seen after the loop comes from reading or encoding, not from earlier
  // calls.
  errno = 0;
  // Stops when readFrames gives 0 at the end of the audio, or at the first block the encoder does
  // not take whole.
  for (size_t frames; ok && (frames = wav.readFrames(block.data(), kEncodeFrames)) > 0;) {
    const int bytes = static_cast<int>(frames) * wav.channels * 2;
    ok = codec.encoderFileWrite(file, block.data(), bytes) == bytes;
  }
  // Saved before close, which may set errno again.
  const int writeErrno = errno;
  // The encoder is closed on every path, failures included, before any message is printed.
  const bool closed = codec.encoderFileClose(file) == 0;
  // A WAV file cut short fails even when encoding went well, and the output is not committed.
  if (wav.cutShort) return fail(options.input + ": the file ended before its audio did; nothing was written");
  if (!ok || !closed)
    return fail(options.output + ": writing the Ogg Vorbis file failed" + reason(writeErrno) + kOldKept);
  if (!output.commit(error)) return fail(error);
  std::fprintf(stderr, "cdxhost: %s: %lld samples, %s\n", options.output.c_str(),
               static_cast<long long>(wav.frames), describe(codec, format.get()).c_str());
  // Trailing bytes too few for a whole frame were dropped by the reader; this note leaves the
  // status at 0.
  if (wav.partialFrameBytes > 0)
    std::fprintf(stderr, "cdxhost: %s: its audio ends in part of a frame (%s), which was left out\n",
                 options.input.c_str(), countText(wav.partialFrameBytes, "byte", "bytes").c_str());
  return 0;
}

int decodeOgg(const CodecInterface& codec, const DecodeOptions& options) {
  if (sameFile(options.input, options.output)) return fail(sameFileText(options.output));
  InputFile input;
  std::string error;
  // Both the decoder and the page survey below read input.path.
  if (!input.open(options.input, error)) return fail(error);
  int err = 0;
  DecoderHandle decoder(codec.decoderOpenFile(input.path.c_str(), SAMPLE_FORMAT_PCM16, &err), DecoderCloser{&codec});
  // A refusal is explained from the pages wherever they show why.
  if (!decoder) return failToOpen(options.input, input.path, err);

  FormatHandle format(codec.decoderGetFormat(decoder.get()), FormatDeleter{&codec});
  if (!format) return fail("out of memory");
  // The pages, read apart from the decoder, tell where it may lose or repeat audio.
  StreamSurvey survey;
  if (!surveyStream(input.path, survey)) return fail(options.input + ": cannot read the file");
  // Built from the survey and the decoder's total, the timeline maps decoder sample numbers and
  // times to stream positions.
  const StreamTimeline timeline(survey, codec.decoderPcmTotal(decoder.get()));
  // When the last link has no end page, the seek failure messages say so.
  const bool endMissing = !survey.links.empty() && !survey.links.back().ended;
  const std::string whatEnds = endMissing ? "; its end is missing)" : ")";
  const int64_t streamSamples = timeline.streamLength();
  double streamSeconds = 0;
  for (size_t link = 0; link < survey.links.size(); ++link) streamSeconds += timeline.linkSeconds(static_cast<int>(link));
  int64_t askedStart = -1;
  // Both a sample start and a time start may be given; the time seek runs second, and its position
  // replaces the sample's in askedStart.
  if (options.startSample >= 0) {
    if (codec.decoderSeekPcm(decoder.get(), options.startSample) != 0)
      return fail(options.input + ": cannot seek to sample " + std::to_string(options.startSample) + " (the stream has " +
                  std::to_string(streamSamples) + " samples" + whatEnds);
    // askedStart is kept as a timeline position, not a decoder sample number, for the report.
    askedStart = timeline.fromDecoder(options.startSample);
  }
  if (options.startTime >= 0) {
    if (codec.decoderSeekTime(decoder.get(), options.startTime) != 0)
      return fail(options.input + ": cannot seek to " + secondsText(options.startTime) + " s (the stream lasts " +
                  fixedText(streamSeconds, 3) + " s" + whatEnds);
    askedStart = timeline.positionOfTime(options.startTime);
  }
  // Without a seek decoding starts at the stream's start: a decoder that begins past it has lost
  // what it skipped.
  if (askedStart < 0) askedStart = 0;

  OutputFile output;
  // The WAVE file gets the usual new-file permissions, 0666 less the umask, e.g. 0644 under umask
  // 022.
  if (!output.begin(options.output, 0666 & ~currentUmask(), error)) return fail(error);
  WavWriter wav;
  // The header takes the opening format's rate and channels; the channel mask is 0 beyond 8
  // channels. The report tells of links whose channels or rate differ.
  if (!wav.create(output.temp, format->rate, format->channels, waveChannelMask(format->channels), error))
    return fail(options.output + ": cannot write the file");
  // Cleared so that writeErrno reflects only decoding and writing.
  errno = 0;
  const DecodeAccount account = decodeStream(codec, decoder.get(), timeline, format->channels, askedStart, wav);
  const int writeErrno = errno;
  // finish runs even when a write already failed, and either failure returns before commit.
  if (!wav.finish() || account.writeFailed)
    return fail(options.output + ": writing the WAVE file failed" + reason(writeErrno) + kOldKept);
  if (!output.commit(error)) return fail(error);

  // The report runs only after the file is committed, so a damaged stream leaves a written WAVE
  // file and exit status 1.
  DecodeReportInput report;
  report.input = options.input;
  report.output = options.output;
  report.timeline = &timeline;
  report.account = &account;
  report.outputChannels = format->channels;
  report.outputRate = format->rate;
  // A seek by sample or by time both count as seeked.
  report.seeked = options.startSample >= 0 || options.startTime >= 0;
  report.askedStart = askedStart;
  return reportDecode(report) ? 0 : kExitFailure;
}

int showInfo(const CodecInterface& codec, const std::string& name) {
  InputFile input;
  std::string error;
  if (!input.open(name, error)) return fail(error);
  int err = 0;
  // Opened with the decoder first so that a file it refuses is explained by failToOpen, as in
  // decode.
  DecoderHandle decoder(codec.decoderOpenFile(input.path.c_str(), SAMPLE_FORMAT_PCM16, &err), DecoderCloser{&codec});
  if (!decoder) return failToOpen(name, input.path, err);
  FormatHandle format(codec.decoderGetFormat(decoder.get()), FormatDeleter{&codec});
  if (!format) return fail("out of memory");
  // What the file itself says: each link's header format and every comment it holds.
  StreamSurvey survey;
  if (!surveyStream(input.path, survey)) return fail(name + ": cannot read the file");
  // The decoder gives the first link's length; the later links' come from their pages.
  const StreamTimeline timeline(survey, codec.decoderPcmTotal(decoder.get()));
  const int links = static_cast<int>(survey.links.size());
  // A negative firstDecoded is clamped to 0, so the first link is shown then.
  const int first = std::max(survey.firstDecoded(), 0);
  // With no links from the survey, the decoder's own totals are used.
  const int64_t samples = links > 0 ? timeline.streamLength() : codec.decoderPcmTotal(decoder.get());
  double seconds = links > 0 ? 0 : codec.decoderTimeTotal(decoder.get());
  for (int link = 0; link < links; ++link) seconds += timeline.linkSeconds(link);
  // The format line shows what the shown link's header declares, while channels and rate are the
  // decoder's.
  std::printf("file: %s\nformat: %s\nchannels: %d\nrate: %d\nsamples: %lld\nseconds: %s\n", name.c_str(),
              survey.links.empty() ? "Vorbis" : declaredFormat(codec, survey.links[static_cast<size_t>(first)].format).c_str(),
              format->channels, format->rate, static_cast<long long>(samples), fixedText(seconds, 3).c_str());
  if (links == 0) return 0;
  printComments(survey.links[static_cast<size_t>(first)], "");
  printOtherTracks(codec, survey.links[static_cast<size_t>(first)], "");
  // A single link ends the listing after its comments and other tracks.
  if (survey.linkCount() == 1) return 0;
  std::printf("links: %d\n", survey.linkCount());
  size_t other = 0;
  // The loop runs one past the last link so that other-codec links after all Vorbis links are
  // printed too; it breaks there.
  for (int link = 0; link <= links; ++link) {
    // Links of other codecs where they stand among the others.
    for (; other < survey.otherCodecs.size() && survey.otherCodecs[other].before == static_cast<size_t>(link); ++other) {
      const OtherCodecLink& codecLink = survey.otherCodecs[other];
      // Placed at the start of the link it precedes, or at the end of the last link.
      const int64_t where = link < links ? timeline.linkStart(link) : timeline.linkEnd(links - 1);
      std::printf("link %d: at %s s, %s%s (not decoded)\n", codecLink.number, fixedText(timeline.seconds(where), 3).c_str(),
                  codecLink.codec.empty() ? "another codec" : (codecLink.codec + ", another codec").c_str(),
                  codecLink.seconds >= 0 ? (", " + fixedText(codecLink.seconds, 3) + " s").c_str() : "");
    }
    if (link == links) break;
    const StreamLink& info = survey.links[static_cast<size_t>(link)];
    std::string notes = info.ended ? "" : " (its end is missing)";
    if (!info.decodable()) notes += std::string(" (cannot be decoded: ") + undecodableReason(info.decoding) + ")";
    std::printf("link %d: from %s s, %lld samples, %s s%s\n", info.number, fixedText(timeline.seconds(timeline.linkStart(link)), 3).c_str(),
                static_cast<long long>(timeline.linkLength(link)), fixedText(timeline.linkSeconds(link), 3).c_str(),
                notes.c_str());
    // The first decoded link's format and comments were already printed above, and a link without
    // a known format has none to print.
    if (link == first || !info.formatKnown) continue;
    std::printf("  format: %s\n", declaredFormat(codec, info.format).c_str());
    printComments(info, "  ");
    printOtherTracks(codec, info, "  ");
  }
  return 0;
}
