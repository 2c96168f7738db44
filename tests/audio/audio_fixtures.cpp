/*
 * Builds sound files for the audio tests at run time. writeWav lays out a RIFF WAVE file byte by
 * byte in little-endian order through the put helpers. writeOgg encodes interleaved 16-bit samples
 * with libvorbisenc into Ogg pages, and decodeOgg reads a file back through vorbisfile as signed
 * 16-bit little-endian PCM. The sample generators write the same value to every channel of a
 * frame, and atVolume reproduces a fixed-point attenuation so that tests can predict output
 * samples. Both writers build the whole file in memory and pass it to writeFile.
 */
#include "tests/audio/audio_fixtures.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

namespace {
// Least significant byte first: 0x12345678 becomes 78 56 34 12.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Takes a 32-bit value but writes only its low 16 bits.
void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void putTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

void writeFile(const std::string& path, const void* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  // Throws when the file cannot be opened or when fewer than size bytes are written.
  if (!f || std::fwrite(data, 1, size, f) != size) throw std::runtime_error("cannot write " + path);
  std::fclose(f);
}
}  // namespace

void writeWav(const std::string& path, const std::vector<int16_t>& samples, const WavLayout& layout) {
  const uint32_t sampleBytes = static_cast<uint32_t>(samples.size() * 2);
  // A negative layout.dataBytes means the real sample byte count; any other value is written as
  // given, even when it does not match the samples.
  const uint32_t dataBytes = layout.dataBytes < 0 ? sampleBytes : static_cast<uint32_t>(layout.dataBytes);
  // For example, mono 16-bit gives 2 bytes per frame and a byte rate of 88200 at 44100 Hz.
  const int blockAlign = layout.channels * layout.bits / 8;
  std::vector<uint8_t> out;
  putTag(out, "RIFF");
  // The RIFF size is always 36 plus the sample bytes, whatever dataBytes or extraChunk say.
  put32(out, 36 + sampleBytes);
  putTag(out, "WAVE");
  putTag(out, "fmt ");
  put32(out, 16);
  put16(out, layout.formatTag);
  put16(out, layout.channels);
  put32(out, layout.rate);
  put32(out, layout.rate * blockAlign);
  put16(out, blockAlign);
  put16(out, layout.bits);
  // The LIST chunk declares 4 bytes and holds only "INFO".
  if (layout.extraChunk) {
    putTag(out, "LIST");
    put32(out, 4);
    putTag(out, "INFO");
  }
  putTag(out, "data");
  put32(out, dataBytes);
  // Samples are always written as 16-bit, whatever layout.bits declares.
  for (int16_t s : samples) put16(out, static_cast<uint16_t>(s));
  writeFile(path, out.data(), out.size());
}

void writeOgg(const std::string& path, const std::vector<int16_t>& samples, int channels, int rate) {
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, channels, rate, 0.5f) != 0) throw std::runtime_error("vorbisenc");
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1234);

  std::vector<uint8_t> out;
  ogg_page page;
  // With flush set, partial pages are forced out; otherwise only complete pages are taken.
  auto takePages = [&](bool flush) {
    while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
      out.insert(out.end(), page.header, page.header + page.header_len);
      out.insert(out.end(), page.body, page.body + page.body_len);
    }
  };
  ogg_packet header, headerComment, headerCode;
  vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &headerComment);
  ogg_stream_packetin(&stream, &headerCode);
  // The header packets are flushed here so that they end their pages before any audio packet.
  takePages(true);

  // A trailing partial frame is dropped.
  const size_t frames = samples.size() / channels;
  size_t done = 0;
  while (true) {
    // Frames go in at most 4096 at a time, deinterleaved and scaled by 1/32768. A final pass with
    // a chunk of 0 tells the encoder the stream has ended and drains the remaining blocks before
    // the loop breaks.
    const size_t chunk = std::min<size_t>(4096, frames - done);
    if (chunk > 0) {
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(chunk));
      for (size_t f = 0; f < chunk; ++f)
        for (int c = 0; c < channels; ++c)
          buffer[c][f] = samples[(done + f) * channels + c] / 32768.0f;
      vorbis_analysis_wrote(&dsp, static_cast<int>(chunk));
      done += chunk;
    } else {
      vorbis_analysis_wrote(&dsp, 0);
    }
    ogg_packet packet;
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        takePages(false);
      }
    }
    if (chunk == 0) break;
  }
  // The last partial page is written only by this flush.
  takePages(true);
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  writeFile(path, out.data(), out.size());
}

std::vector<int16_t> decodeOgg(const std::string& path) {
  OggVorbis_File file;
  if (ov_fopen(path.c_str(), &file) != 0) throw std::runtime_error("cannot decode " + path);
  std::vector<int16_t> pcm;
  char chunk[8192];
  int bitstream = 0;
  long n;
  // The arguments ask for little-endian, 2-byte, signed samples. Each read appends n/2 samples,
  // which are returned interleaved as the decoder gives them.
  while ((n = ov_read(&file, chunk, sizeof chunk, 0, 2, 1, &bitstream)) > 0) {
    size_t at = pcm.size();
    pcm.resize(at + n / 2);
    std::memcpy(pcm.data() + at, chunk, n);
  }
  ov_clear(&file);
  return pcm;
}

std::vector<int16_t> constantSamples(int frames, int16_t value, int channels) {
  return std::vector<int16_t>(static_cast<size_t>(frames) * channels, value);
}

std::vector<int16_t> rampSamples(int frames, int channels) {
  std::vector<int16_t> out;
  for (int f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c) out.push_back(static_cast<int16_t>((f * 7) % 30000 - 15000));
  return out;
}

std::vector<int16_t> sineSamples(int frames, double hertz, double amplitude, int channels, int rate) {
  std::vector<int16_t> out;
  for (int f = 0; f < frames; ++f) {
    // Rounded to the nearest integer; at 1000 Hz and 44100 Hz each period spans about 44.1 frames.
    auto s = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hertz * f / rate)));
    for (int c = 0; c < channels; ++c) out.push_back(s);
  }
  return out;
}

int16_t atVolume(int16_t sample, int hundredthsOfDb) {
  // -10000 hundredths of a dB or lower is silence.
  if (hundredthsOfDb <= -10000) return 0;
  // The gain is in Q16. For -1800 it is about 8250, so a sample of 16000 becomes
  // (16000*8250+32768)>>16 = 2014. At 0 dB the gain is 65536 and the sample is unchanged; the
  // added 32768 rounds to nearest.
  int64_t gain = std::lround(65536.0 * std::pow(10.0, hundredthsOfDb / 2000.0));
  return static_cast<int16_t>((sample * gain + 32768) >> 16);
}
