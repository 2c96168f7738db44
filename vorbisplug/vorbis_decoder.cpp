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
  new (&decoder->chain) DecoderChain();
  decoder->chain.prepare(stream);
  if (!decoder->chain.openFirst(decoder->file)) {
    decoder->chain.~DecoderChain();
    std::fclose(stream);
    std::free(decoder);
    setError(err, CODEC_ERR_NOT_VORBIS);
    return nullptr;
  }
  // Where the first page of audio carries no position, the library stands one sample before the
  // start, and its count would stay one off.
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
  decoder->chain.close();
  ov_clear(&decoder->file);
  // The library was given no close routine: the file is the decoder's.
  if (decoder->stream != nullptr) std::fclose(decoder->stream);
  decoder->chain.~DecoderChain();
  std::free(decoder);
  return 0;
}

int VorbisDecoder::seekPcm(VorbisDecoder* decoder, int64_t sample) {
  if (decoder == nullptr) return OV_EINVAL;
  if (decoder->failure != 0) return decoder->failure;
  if (sample < 0) return decoder->linkRefused ? OV_EBADHEADER : OV_EINVAL;
  return seekResult(decoder, decoder->chain.seek(sample));
}

int VorbisDecoder::seekTime(VorbisDecoder* decoder, double seconds) {
  // Not-a-number and infinite times would reach a float-to-integer conversion inside the seek.
  if (decoder == nullptr) return OV_EINVAL;
  if (decoder->failure != 0) return decoder->failure;
  if (!std::isfinite(seconds) || seconds < 0) return OV_EINVAL;
  return seekResult(decoder, decoder->chain.seekTime(seconds));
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
  return decoder->chain.tell();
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
    const vorbis_info* info = decoder->chain.info();
    if (info == nullptr) break;
    // With less than one frame of room libvorbisfile refuses the read; asking again would
    // never end.
    const int frameBytes = bytesPerSample(decoder->sampleFormat) * info->channels;
    if (frameBytes <= 0 || capacity - filled < frameBytes) break;
    const long count = decoder->chain.read(out + filled, capacity - filled);
    if (count == 0) {
      holesInARow = 0;
      if (decoder->chain.next()) continue;
      decoder->linkRefused = decoder->chain.endedAtUndecodableLink();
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
