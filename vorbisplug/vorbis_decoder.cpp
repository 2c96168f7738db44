#include "vorbisplug/vorbis_decoder.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "vorbisplug/comment_tags.h"
#include "vorbisplug/format_presets.h"
#include "vorbisplug/sample_format.h"
#include "vorbisplug/text_copy.h"

namespace {

void setError(int* err, int code) {
  if (err != nullptr) *err = code;
}

char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Field names compare without letter case, independently of the host's locale.
bool fieldNameIs(const char* comment, size_t nameLength, const char* name) {
  if (std::strlen(name) != nameLength) return false;
  for (size_t i = 0; i < nameLength; ++i)
    if (asciiUpper(comment[i]) != name[i]) return false;
  return true;
}

// The library reads the file through its view (decoder_view.h).
size_t readStream(void* into, size_t size, size_t count, void* source) {
  auto* decoder = static_cast<VorbisDecoder*>(source);
  return decoder->view.read(decoder->stream, into, size, count);
}

int seekStream(void* source, ogg_int64_t offset, int whence) {
  auto* decoder = static_cast<VorbisDecoder*>(source);
  return decoder->view.seek(decoder->stream, offset, whence);
}

int closeStream(void* source) { return std::fclose(static_cast<VorbisDecoder*>(source)->stream); }

long tellStream(void* source) { return std::ftell(static_cast<VorbisDecoder*>(source)->stream); }

constexpr ov_callbacks kStreamCallbacks = {readStream, seekStream, closeStream, tellStream};
static_assert(DECODER_SEEK_INVALID == OV_EINVAL && DECODER_ENDED_AT_REFUSED_LINK == OV_EBADHEADER);

// A seek that fails this way has left the library's decoder half built, as a read error does.
bool seekBrokeTheDecoder(int result) { return result == OV_EBADLINK || result == OV_EFAULT || result == OV_EREAD; }

int seekResult(VorbisDecoder* decoder, int result) {
  if (seekBrokeTheDecoder(result)) decoder->failure = result;
  return result;
}

}  // namespace

VorbisDecoder* VorbisDecoder::openFile(const char* path, int sampleFormat, int* err) {
  setError(err, CODEC_OK);
  if (sampleFormat == SAMPLE_FORMAT_DEFAULT) sampleFormat = SAMPLE_FORMAT_PCM16;
  if (sampleFormat != SAMPLE_FORMAT_PCM16) {
    setError(err, CODEC_ERR_SAMPLE_FORMAT);
    return nullptr;
  }
  FILE* stream = path != nullptr ? std::fopen(path, "rbe") : nullptr;
  if (stream == nullptr) {
    setError(err, CODEC_ERR_OPEN_INPUT);
    return nullptr;
  }
  auto* decoder = static_cast<VorbisDecoder*>(std::calloc(1, sizeof(VorbisDecoder)));
  if (decoder == nullptr) {
    std::fclose(stream);
    setError(err, CODEC_ERR_NO_MEMORY);
    return nullptr;
  }
  decoder->sampleFormat = sampleFormat;
  decoder->link = 0;
  decoder->stream = stream;
  new (&decoder->view) DecoderView();
  decoder->view.prepare(stream);
  if (ov_open_callbacks(decoder, &decoder->file, nullptr, 0, kStreamCallbacks) != 0) {
    // libvorbisfile leaves the stream open after a failed open.
    std::fclose(stream);
    decoder->view.~DecoderView();
    std::free(decoder);
    setError(err, CODEC_ERR_NOT_VORBIS);
    return nullptr;
  }
  // Opening, the library reads the first link's first page of audio. Where that page also ends the
  // link and another link follows, it drops that page's audio and stands at the link's end before
  // anything was read: a seek to the start sets the first link up again. Where that page carries
  // no position, it stands one sample before the start, and its count would stay one off.
  if (ov_seekable(&decoder->file) != 0 && ov_pcm_tell(&decoder->file) != 0)
    seekResult(decoder, ov_pcm_seek(&decoder->file, 0));
  return decoder;
}

CodecFormat* VorbisDecoder::getFormat(VorbisDecoder* decoder) {
  if (decoder == nullptr) return nullptr;
  CodecFormat* format = CodecFormat::createDefault();
  if (format == nullptr) return nullptr;
  format->sampleFormat = decoder->sampleFormat;
  format->quality = 0.4f;
  long bitrate = ov_bitrate(&decoder->file, decoder->link);
  if (bitrate <= 0) bitrate = 128000;
  format->bitrate = static_cast<int>(bitrate);
  if (const vorbis_info* info = ov_info(&decoder->file, decoder->link)) {
    format->channels = info->channels;
    format->rate = static_cast<int>(info->rate);
  }
  // The lowest preset quality, in the last rate group at or above the file's rate, whose
  // nominal bit rate still reaches the file's.
  for (int index = 0; index < PRESET_COUNT; ++index) {
    const FormatPreset& preset = formatPreset(index);
    if (preset.rate >= format->rate && preset.channels == format->channels &&
        preset.bitrate >= format->bitrate)
      format->quality = preset.quality;
  }
  return format;
}

int VorbisDecoder::getComment(VorbisDecoder* decoder, int tag, char* out, int capacity) {
  const char* result = nullptr;
  const vorbis_comment* comments = nullptr;
  if (decoder != nullptr && tag >= TAG_WHOLE_COMMENT && tag < TAG_COUNT)
    comments = ov_comment(&decoder->file, decoder->link);
  if (comments != nullptr) {
    const char* name = commentTagName(tag);
    for (int i = 0; i < comments->comments; ++i) {
      const char* comment = comments->user_comments[i];
      if (comment == nullptr) continue;
      const char* equals = std::strchr(comment, '=');
      if (tag == TAG_WHOLE_COMMENT) {
        if (equals == nullptr) {
          result = comment;
          break;
        }
      } else if (equals != nullptr && fieldNameIs(comment, static_cast<size_t>(equals - comment), name)) {
        result = equals + 1;  // the last match wins
      }
    }
  }
  if (result == nullptr) {
    copyTruncated(out, capacity, "");
    return 0;
  }
  return copyTruncated(out, capacity, result);
}

int VorbisDecoder::close(VorbisDecoder* decoder) {
  if (decoder == nullptr) return 0;
  const bool streamClosedByLibrary = decoder->file.callbacks.close_func != nullptr;
  ov_clear(&decoder->file);
  if (!streamClosedByLibrary && decoder->stream != nullptr) std::fclose(decoder->stream);
  decoder->view.~DecoderView();
  std::free(decoder);
  return 0;
}

int VorbisDecoder::seekPcm(VorbisDecoder* decoder, int64_t sample) {
  if (decoder == nullptr) return OV_EINVAL;
  if (decoder->failure != 0) return decoder->failure;
  if (sample < 0) return decoder->linkRefused ? OV_EBADHEADER : OV_EINVAL;
  return seekResult(decoder, ov_pcm_seek(&decoder->file, sample));
}

int VorbisDecoder::seekTime(VorbisDecoder* decoder, double seconds) {
  // Not-a-number and infinite times would reach a float-to-integer conversion inside the seek.
  if (decoder == nullptr) return OV_EINVAL;
  if (decoder->failure != 0) return decoder->failure;
  if (!std::isfinite(seconds) || seconds < 0) return OV_EINVAL;
  return seekResult(decoder, ov_time_seek(&decoder->file, seconds));
}

int64_t VorbisDecoder::pcmTotal(VorbisDecoder* decoder) {
  if (decoder == nullptr) return OV_EINVAL;
  return ov_pcm_total(&decoder->file, decoder->link);
}

double VorbisDecoder::timeTotal(VorbisDecoder* decoder) {
  if (decoder == nullptr) return OV_EINVAL;
  return ov_time_total(&decoder->file, decoder->link);
}

int64_t VorbisDecoder::pcmTell(VorbisDecoder* decoder) {
  if (decoder == nullptr) return OV_EINVAL;
  return ov_pcm_tell(&decoder->file);
}

int VorbisDecoder::read(VorbisDecoder* decoder, void* buffer, int capacity) {
  if (decoder == nullptr || buffer == nullptr || capacity <= 0 || decoder->failure != 0) return 0;
  auto* out = static_cast<char*>(buffer);
  int filled = 0;
  // A hole (a missing or damaged page) is reported once and decoding goes on after it, so a
  // damaged stream loses only what was damaged. Holes that repeat without any audio between
  // them mean the rest cannot be read: that ends the stream. Any other error ends it at once and
  // for good (seeks included): the library must not be called into its failed state again.
  constexpr int kMaxHolesInARow = 64;
  int holesInARow = 0;
  for (;;) {
    const vorbis_info* info = ov_info(&decoder->file, -1);
    if (info == nullptr) break;
    // With less than one frame of room libvorbisfile refuses the read; asking again would
    // never end.
    const int frameBytes = bytesPerSample(decoder->sampleFormat) * info->channels;
    if (frameBytes <= 0 || capacity - filled < frameBytes) break;
    int bitstream = 0;
    const long count = ov_read(&decoder->file, out + filled, capacity - filled, 0, 2, 1, &bitstream);
    if (count == 0) {
      decoder->linkRefused = decoder->view.end >= 0;
      break;
    }
    if (count == OV_HOLE) {
      if (++holesInARow >= kMaxHolesInARow) break;
      continue;
    }
    if (count < 0) {
      decoder->failure = static_cast<int>(count);
      break;
    }
    holesInARow = 0;
    filled += static_cast<int>(count);
  }
  return filled;
}
