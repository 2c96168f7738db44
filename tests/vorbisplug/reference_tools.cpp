/*
 * Helpers for tests that compare cdxhost with reference tools: cdxhost and tool launch programs
 * through run, and tool fails the test on a non-zero exit. readWave walks the RIFF chunks that
 * follow the 12-byte file header. referenceDecode collects signed 16-bit little-endian samples
 * from libvorbisfile. An ASSERT inside tool only returns from tool, so a caller that must stop has
 * to check for a fatal failure itself.
 */
#include "tests/vorbisplug/reference_tools.h"

#include <vorbis/vorbisfile.h>

#include <gtest/gtest.h>

namespace codec_test {

// Prepends the binary's path, so callers pass only cdxhost's own arguments.
RunResult cdxhost(std::vector<std::string> args) {
  args.insert(args.begin(), CDXHOST_PATH);
  return run(args);
}

void tool(const std::vector<std::string>& args) {
  const RunResult result = run(args);
  ASSERT_EQ(result.status, 0) << args[0] << ": " << result.err;
}

// Builds the value from the highest byte down: the bytes 0x10, 0x27 at at, with size 2, give
// 10000.
uint32_t le(const std::string& bytes, size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
  return value;
}

Wave readWave(const std::string& path) {
  const std::string bytes = readFile(path);
  Wave wave;
  // Each chunk has a 4-byte id and a 4-byte size, and an odd size is followed by one pad byte. A
  // fmt chunk of 40 bytes or more, the extensible form, carries the channel mask 20 bytes into its
  // body.
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint32_t size = le(bytes, at + 4, 4);
    if (bytes.compare(at, 4, "fmt ") == 0) {
      wave.format = static_cast<int>(le(bytes, at + 8, 2));
      wave.channels = static_cast<int>(le(bytes, at + 10, 2));
      wave.rate = static_cast<int>(le(bytes, at + 12, 4));
      if (size >= 40) wave.mask = le(bytes, at + 28, 4);
    } else if (bytes.compare(at, 4, "data") == 0) {
      wave.data = bytes.substr(at + 8, size);
    }
    at += 8 + size + (size & 1);
  }
  return wave;
}

Reference referenceDecode(const std::string& path) {
  Reference decoded;
  OggVorbis_File file;
  if (ov_fopen(path.c_str(), &file) != 0) return decoded;
  decoded.opened = true;
  char buffer[4096];
  for (;;) {
    int link = 0;
    // Asks for little-endian (0), 2-byte (2), signed (1) samples. A hole in the stream is skipped
    // and reading goes on; any other negative result ends the decode and is kept.
    const long got = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &link);
    if (got == 0) break;
    if (got == OV_HOLE) continue;
    if (got < 0) {
      decoded.failure = got;
      break;
    }
    decoded.pcm.append(buffer, static_cast<size_t>(got));
  }
  ov_clear(&file);
  return decoded;
}

std::string oggdecRaw(const std::string& ogg) {
  tool({"oggdec", "--quiet", "--raw", "-o", ogg + ".raw", ogg});
  return readFile(ogg + ".raw");
}

void sine(const std::string& wav, int rate, int channels, double seconds) {
  std::string args;
  for (int c = 0; c < channels; ++c) args += " sine " + std::to_string(220 * (c + 1));
  // Channel c gets a sine at 220 × (c+1) Hz, and sox's messages are discarded.
  tool({"sh", "-c", "sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 16 " + wav +
                        " synth " + std::to_string(seconds) + args + " 2>/dev/null"});
}

std::string lines(const std::string& file, const std::vector<std::string>& said) {
  std::string text;
  for (const std::string& line : said) text += "cdxhost: " + file + ": " + line + "\n";
  return text;
}

}  // namespace codec_test
