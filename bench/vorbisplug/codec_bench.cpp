// Encode and decode speed, output size and peak memory of the codec plug-in (driven through
// cdxhost, as a user would) against oggenc and oggdec, on 30 s of stereo 44.1 kHz audio made
// here, and the two decodings compared sample by sample. The plug-in's encoded bytes are also
// compared with libvorbisenc's own, called here directly with the same settings (quality 0.4, no
// comments, 1024 frames per call) and the stream serial the plug-in chose. Prints figures;
// asserts nothing.
// CPU is the child's user + system time (getrusage of the finished process): everything the
// program does, start-up and file writing included, on files the page cache already holds.
// cdxhost's decode includes its own survey of the input's pages, which its report on damaged
// streams rests on; oggdec checks nothing of the kind. The damaged decode is the same stream
// with one page in the middle left out, which both decode past (cdxhost then exits 1).
//   vorbisplug_bench [rounds]     runs of each program (default 9): best and median
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <vorbis/vorbisenc.h>

#include "bench/vorbisplug/measured_run.h"

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kSeconds = 30;

// A music-like test signal: a few enveloped tones over a quiet noise floor.
void writeInput(const std::string& path) {
  const int frames = kRate * kSeconds;
  std::vector<int16_t> pcm(static_cast<size_t>(frames) * kChannels);
  uint32_t noise = 12345;
  const double notes[] = {220.0, 277.18, 329.63, 440.0, 554.37, 659.25};
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const int beat = static_cast<int>(t * 4);
    const double envelope = std::exp(-6.0 * (t * 4 - beat));
    for (int c = 0; c < kChannels; ++c) {
      double value = 0;
      for (int k = 0; k < 3; ++k) value += std::sin(2 * M_PI * notes[(beat + k * 2 + c) % 6] * t) * envelope / 3;
      noise = noise * 1664525u + 1013904223u;
      value = value * 0.6 + (static_cast<int32_t>(noise >> 16) - 32768) / 32768.0 * 0.02;
      pcm[static_cast<size_t>(i) * kChannels + c] = static_cast<int16_t>(std::lround(value * 32767));
    }
  }
  const uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
  FILE* file = std::fopen(path.c_str(), "wb");
  auto put = [&](uint32_t value, int bytes) {
    for (int b = 0; b < bytes; ++b) std::fputc(static_cast<int>((value >> (8 * b)) & 0xff), file);
  };
  std::fputs("RIFF", file);
  put(36 + dataBytes, 4);
  std::fputs("WAVEfmt ", file);
  put(16, 4), put(1, 2), put(kChannels, 2), put(kRate, 4), put(kRate * kChannels * 2, 4), put(kChannels * 2, 2), put(16, 2);
  std::fputs("data", file);
  put(dataBytes, 4);
  for (int16_t sample : pcm) put(static_cast<uint16_t>(sample), 2);
  std::fclose(file);
}

long fileSize(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

// The sample bytes of a WAVE file's data chunk; empty when there is none.
std::vector<unsigned char> waveSamples(const std::string& path) {
  const std::vector<unsigned char> file = fileBytes(path);
  for (size_t at = 12; at + 8 <= file.size();) {
    const uint32_t size = uint32_t(file[at + 4]) | uint32_t(file[at + 5]) << 8 | uint32_t(file[at + 6]) << 16 |
                          uint32_t(file[at + 7]) << 24;
    if (std::memcmp(&file[at], "data", 4) == 0) {
      const size_t end = std::min(file.size(), at + 8 + size_t(size));
      return std::vector<unsigned char>(file.begin() + long(at + 8), file.begin() + long(end));
    }
    at += 8 + size_t(size) + (size & 1);
  }
  return {};
}

// Sample by sample: how many 16-bit samples differ between the two decodings, and by how much.
struct SampleDifference {
  size_t samples = 0, differing = 0;
  int largest = 0;
  bool sameLength = false;
};
SampleDifference compareSamples(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  SampleDifference d;
  d.sameLength = a.size() == b.size();
  d.samples = std::min(a.size(), b.size()) / 2;
  for (size_t i = 0; i < d.samples; ++i) {
    const int x = int16_t(uint16_t(a[2 * i] | a[2 * i + 1] << 8));
    const int y = int16_t(uint16_t(b[2 * i] | b[2 * i + 1] << 8));
    if (x != y) {
      d.differing++;
      d.largest = std::max(d.largest, std::abs(x - y));
    }
  }
  return d;
}

// The serial number of the first Ogg page, or false when the bytes do not start with one.
bool firstSerial(const std::vector<unsigned char>& ogg, int& serial) {
  if (ogg.size() < 27 || std::memcmp(ogg.data(), "OggS", 4) != 0) return false;
  serial = int(uint32_t(ogg[14]) | uint32_t(ogg[15]) << 8 | uint32_t(ogg[16]) << 16 | uint32_t(ogg[17]) << 24);
  return true;
}

// The stream with the page in the middle of the file left out.
bool writeWithoutMiddlePage(const std::string& from, const std::string& to) {
  const std::vector<unsigned char> ogg = fileBytes(from);
  std::vector<size_t> starts;
  for (size_t at = 0; at + 27 <= ogg.size() && std::memcmp(&ogg[at], "OggS", 4) == 0;) {
    starts.push_back(at);
    size_t size = 27 + ogg[at + 26];
    for (size_t i = 0; i < ogg[at + 26] && at + 27 + i < ogg.size(); ++i) size += ogg[at + 27 + i];
    at += size;
  }
  if (starts.size() < 8) return false;
  const size_t middle = starts.size() / 2;
  std::vector<unsigned char> out(ogg.begin(), ogg.begin() + long(starts[middle]));
  out.insert(out.end(), ogg.begin() + long(starts[middle + 1]), ogg.end());
  FILE* file = std::fopen(to.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
  return std::fclose(file) == 0 && written;
}

// libvorbisenc driven as its own example encoder does: VBR at the quality, header pages flushed,
// 1024 frames per analysis call, pages out as they fill.
std::vector<unsigned char> referenceEncode(const std::vector<unsigned char>& samples, float quality, int serial) {
  std::vector<unsigned char> out;
  auto put = [&out](const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  vorbis_info info;
  vorbis_comment comments;
  vorbis_dsp_state dsp;
  vorbis_block block;
  ogg_stream_state stream;
  ogg_page page;
  ogg_packet packet;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, kChannels, kRate, quality) != 0) {
    vorbis_info_clear(&info);
    return out;
  }
  vorbis_comment_init(&comments);
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_init(&stream, serial);
  ogg_packet identification, comment, setup;
  vorbis_analysis_headerout(&dsp, &comments, &identification, &comment, &setup);
  ogg_stream_packetin(&stream, &identification);
  ogg_stream_packetin(&stream, &comment);
  ogg_stream_packetin(&stream, &setup);
  while (ogg_stream_flush(&stream, &page) != 0) put(page);

  const size_t frames = samples.size() / (2 * kChannels);
  bool ended = false;
  for (size_t at = 0; !ended;) {
    const size_t count = std::min<size_t>(1024, frames - at);
    if (count == 0) {
      vorbis_analysis_wrote(&dsp, 0);
    } else {
      float** planes = vorbis_analysis_buffer(&dsp, int(count));
      for (size_t f = 0; f < count; ++f)
        for (int c = 0; c < kChannels; ++c) {
          const size_t i = ((at + f) * kChannels + size_t(c)) * 2;
          planes[c][f] = int16_t(uint16_t(samples[i] | samples[i + 1] << 8)) / 32768.0f;
        }
      vorbis_analysis_wrote(&dsp, int(count));
      at += count;
    }
    while (!ended && vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      while (!ended && vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (!ended && ogg_stream_pageout(&stream, &page) != 0) {
          put(page);
          ended = ogg_page_eos(&page) != 0;
        }
      }
    }
  }
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comments);
  vorbis_info_clear(&info);
  return out;
}

// Byte by byte: how many bytes differ and where the first difference lies.
struct ByteDifference {
  size_t compared = 0, differing = 0, first = 0;
  bool sameLength = false;
};
ByteDifference compareBytes(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  ByteDifference d;
  d.sameLength = a.size() == b.size();
  d.compared = std::min(a.size(), b.size());
  d.first = d.compared;
  for (size_t i = 0; i < d.compared; ++i)
    if (a[i] != b[i]) {
      if (d.differing++ == 0) d.first = i;
    }
  return d;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  char dirTemplate[] = "/tmp/vorbisplug-bench-XXXXXX";
  const char* dir = mkdtemp(dirTemplate);
  if (dir == nullptr) return 1;
  const std::string base = dir;
  const std::string input = base + "/input.wav";
  const std::string ours = base + "/cdxhost.ogg", theirs = base + "/oggenc.ogg", damaged = base + "/damaged.ogg";
  writeInput(input);

  Measure encodeOurs, encodeTheirs, decodeOurs, decodeTheirs, damagedOurs, damagedTheirs;
  bool ok = true;
  for (int round = 0; round < rounds && ok; ++round) {
    // Alternating which goes first keeps cache and frequency effects from favouring one side.
    const bool oursFirst = round % 2 == 0;
    for (int side = 0; side < 2 && ok; ++side) {
      if ((side == 0) == oursFirst)
        ok = runMeasured({CDXHOST_PATH, "--plugin", VORBISPLUG_PATH, "encode", input, ours, "--quality", "0.4"}, encodeOurs);
      else
        ok = runMeasured({"oggenc", "--quiet", "-q", "4", "-o", theirs, input}, encodeTheirs);
    }
    for (int side = 0; side < 2 && ok; ++side) {
      if ((side == 0) == oursFirst)
        ok = runMeasured({CDXHOST_PATH, "--plugin", VORBISPLUG_PATH, "decode", theirs, base + "/cdxhost.wav"}, decodeOurs);
      else
        ok = runMeasured({"oggdec", "--quiet", "-o", base + "/oggdec.wav", theirs}, decodeTheirs);
    }
    if (round == 0 && ok) ok = writeWithoutMiddlePage(theirs, damaged);
    for (int side = 0; side < 2 && ok; ++side) {
      if ((side == 0) == oursFirst)
        ok = runMeasured({CDXHOST_PATH, "--plugin", VORBISPLUG_PATH, "decode", damaged, base + "/damaged.wav"},
                         damagedOurs, 1);
      else
        ok = runMeasured({"oggdec", "--quiet", "-o", base + "/damaged-oggdec.wav", damaged}, damagedTheirs);
    }
  }
  const long sizeOurs = fileSize(ours), sizeTheirs = fileSize(theirs);
  const long decodedOurs = fileSize(base + "/cdxhost.wav"), decodedTheirs = fileSize(base + "/oggdec.wav");
  const SampleDifference decodedDifference =
      compareSamples(waveSamples(base + "/cdxhost.wav"), waveSamples(base + "/oggdec.wav"));
  // The plug-in's serial comes from the clock; the reference is given the same one.
  const std::vector<unsigned char> encodedOurs = fileBytes(ours);
  int serial = 0;
  const bool haveSerial = firstSerial(encodedOurs, serial);
  const std::vector<unsigned char> encodedReference =
      haveSerial ? referenceEncode(waveSamples(input), 0.4f, serial) : std::vector<unsigned char>();
  const ByteDifference encodedDifference = compareBytes(encodedOurs, encodedReference);
  for (const char* name : {"/input.wav", "/cdxhost.ogg", "/oggenc.ogg", "/cdxhost.wav", "/oggdec.wav", "/damaged.ogg",
                           "/damaged.wav", "/damaged-oggdec.wav"})
    std::remove((base + name).c_str());
  rmdir(dir);
  if (!ok) return 1;

  std::printf("codec plug-in vs vorbis-tools: %d s stereo %d Hz, quality 0.4 (oggenc -q 4), %d runs each\n",
              kSeconds, kRate, rounds);
  std::printf("%-22s %10s %10s %8s\n", "seconds", "cdxhost", "tool", "ratio");
  auto row = [](const char* what, double ours, double theirs) {
    std::printf("%-22s %10.3f %10.3f %8.3f\n", what, ours, theirs, ours / theirs);
  };
  row("encode wall, best", Measure::best(encodeOurs.wall), Measure::best(encodeTheirs.wall));
  row("encode wall, median", Measure::median(encodeOurs.wall), Measure::median(encodeTheirs.wall));
  row("encode cpu, median", Measure::median(encodeOurs.cpu), Measure::median(encodeTheirs.cpu));
  row("decode wall, best", Measure::best(decodeOurs.wall), Measure::best(decodeTheirs.wall));
  row("decode wall, median", Measure::median(decodeOurs.wall), Measure::median(decodeTheirs.wall));
  row("decode cpu, median", Measure::median(decodeOurs.cpu), Measure::median(decodeTheirs.cpu));
  row("damaged cpu, median", Measure::median(damagedOurs.cpu), Measure::median(damagedTheirs.cpu));
  std::printf("cpu ratio, median of rounds: encode %.3f, decode %.3f, damaged %.3f\n",
              Measure::pairedRatio(encodeOurs.cpu, encodeTheirs.cpu), Measure::pairedRatio(decodeOurs.cpu, decodeTheirs.cpu),
              Measure::pairedRatio(damagedOurs.cpu, damagedTheirs.cpu));
  std::printf("output size: cdxhost %ld bytes, oggenc %ld bytes, ratio %.4f\n", sizeOurs, sizeTheirs,
              static_cast<double>(sizeOurs) / static_cast<double>(sizeTheirs));
  std::printf("decoded WAVE: cdxhost %ld bytes, oggdec %ld bytes\n", decodedOurs, decodedTheirs);
  std::printf("decoded samples compared: %zu, differing %zu (largest difference %d)%s\n", decodedDifference.samples,
              decodedDifference.differing, decodedDifference.largest,
              decodedDifference.sameLength ? "" : ", and the lengths differ");
  if (!haveSerial) {
    std::printf("encoded bytes: the plug-in's output does not start with an Ogg page\n");
  } else if (encodedDifference.sameLength && encodedDifference.differing == 0) {
    std::printf("encoded bytes vs libvorbisenc (serial %d): identical, %zu bytes\n", serial, encodedOurs.size());
  } else {
    std::printf("encoded bytes vs libvorbisenc (serial %d): plug-in %zu, reference %zu bytes; %zu of %zu compared "
                "differ, the first at offset %zu\n", serial, encodedOurs.size(), encodedReference.size(),
                encodedDifference.differing, encodedDifference.compared, encodedDifference.first);
  }
  std::printf("peak memory (KiB): encode cdxhost %ld, oggenc %ld; decode cdxhost %ld, oggdec %ld\n",
              encodeOurs.peakKiB, encodeTheirs.peakKiB, decodeOurs.peakKiB, decodeTheirs.peakKiB);
  return 0;
}
