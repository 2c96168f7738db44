/*
 * Shared helpers for the plug-in tests. codec() loads the plug-in once and caches its function
 * table, and the encode, decode and preset helpers all call through that table. The sample makers
 * are deterministic, so repeated encodings can be compared byte for byte. run executes external
 * programs with their output captured in temporary files, optionally under a file-size limit. The
 * Ogg helpers walk page headers through the lacing table, and can blank serials, list pages,
 * damage one page or reset a page's checksum.
 */
#include "tests/vorbisplug/test_support.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"

namespace codec_test {

// Static-local initialisation fills the table on the first call and keeps it; a failed load
// throws. The library handle is never closed, so the copied function pointers stay valid for the
// whole run.
const CodecInterface& codec() {
  static const CodecInterface table = [] {
    CodecInterface loaded{};
    void* library = dlopen(VORBISPLUG_PATH, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) throw std::runtime_error(std::string("cannot load the plug-in: ") + dlerror());
    auto getInterface = reinterpret_cast<CdxGetInterfaceFn>(dlsym(library, "cdxGetInterface"));
    if (getInterface == nullptr) throw std::runtime_error("the plug-in has no cdxGetInterface");
    getInterface(&loaded, sizeof loaded);
    return loaded;
  }();
  return table;
}

// Channel c is a sine at frequency × (c+1) with amplitude 12000, rounded to the nearest integer.
// With 2 channels at 440 Hz, the second channel carries 880 Hz.
std::vector<int16_t> makeSine(int rate, int channels, int frames, double frequency) {
  std::vector<int16_t> samples(static_cast<size_t>(frames) * channels);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      samples[static_cast<size_t>(i) * channels + c] = static_cast<int16_t>(
          std::lround(12000.0 * std::sin(2 * M_PI * frequency * (c + 1) * i / rate)));
  return samples;
}

// A linear congruential generator: each sample takes the top 16 bits of the new state, shifted to
// signed and halved. Values therefore lie in -16384..16383, and a given seed always gives the same
// noise.
std::vector<int16_t> makeNoise(int channels, int frames, uint32_t seed) {
  std::vector<int16_t> samples(static_cast<size_t>(frames) * channels);
  uint32_t state = seed;
  for (int16_t& sample : samples) {
    state = state * 1664525u + 1013904223u;
    sample = static_cast<int16_t>(static_cast<int32_t>(state >> 16) - 32768) / 2;
  }
  return samples;
}

// Stores each sample low byte first whatever the host's byte order, as WAVE stores 16-bit samples.
std::string pcmBytes(const std::vector<int16_t>& samples) {
  std::string bytes(samples.size() * 2, '\0');
  for (size_t i = 0; i < samples.size(); ++i) {
    bytes[2 * i] = static_cast<char>(samples[i] & 0xff);
    bytes[2 * i + 1] = static_cast<char>((samples[i] >> 8) & 0xff);
  }
  return bytes;
}

// Writes a 44-byte header: the RIFF size is 36 plus the data, followed by a 16-byte fmt chunk for
// integer PCM (format 1), a byte rate of rate × channels × 2 and a block align of channels × 2.
void writeWav(const std::string& path, int rate, int channels, const std::vector<int16_t>& samples) {
  const std::string data = pcmBytes(samples);
  auto le = [](uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
    return s;
  };
  std::string wav = "RIFF" + le(36 + static_cast<uint32_t>(data.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) +
                    le(channels, 2) + le(rate, 4) + le(rate * channels * 2, 4) + le(channels * 2, 2) + le(16, 2) +
                    "data" + le(static_cast<uint32_t>(data.size()), 4) + data;
  writeFile(path, wav);
}

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

namespace {
// Becomes the program named by its arguments, every file it writes held to a size: the limit in
// bytes, the files for its standard output and error, then the program and its arguments.
LUMA_CHILD(runWithFileSizeLimit) {
  // open has no O_CREAT, so both files must already exist; run makes them with mkstemp. A failed
  // set-up returns 126 and a failed exec returns 127, and the parent sees these as exit statuses.
  const rlim_t bytes = static_cast<rlim_t>(child.integer(0));
  const rlimit limit{bytes, bytes};
  const int out = open(child.arg(1).c_str(), O_WRONLY | O_TRUNC);
  const int err = open(child.arg(2).c_str(), O_WRONLY | O_TRUNC);
  if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || setrlimit(RLIMIT_FSIZE, &limit) != 0) return 126;
  std::vector<char*> argv;
  for (size_t i = 3; i < child.argCount(); i++) argv.push_back(const_cast<char*>(child.arg(i).c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  return 127;
}
}  // namespace

// Output and errors go to files made by mkstemp, which are read back and removed afterwards. A
// negative fileSizeLimit starts the program directly; otherwise it runs through the child above.
// status holds the exit code only for a normal exit after a successful start and wait, and is -1
// otherwise.
RunResult run(const std::vector<std::string>& args, long fileSizeLimit) {
  RunResult result;
  char outName[] = "/tmp/codec-test-out-XXXXXX";
  char errName[] = "/tmp/codec-test-err-XXXXXX";
  close(mkstemp(outName));
  close(mkstemp(errName));
  const std::string what = "the end of " + args[0];
  int code = -1, status = 0;
  if (fileSizeLimit >= 0) {
    std::vector<ChildArg> limitedArgs{fileSizeLimit, outName, errName};
    limitedArgs.insert(limitedArgs.end(), args.begin(), args.end());
    Child limited;
    if (limited.start(runWithFileSizeLimit, {}, limitedArgs)) code = limited.wait(what);
    status = limited.status();
  } else {
    Process program;
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (program.start({.program = args[0], .args = rest, .output = outName, .errors = errName}))
      code = program.wait(what);
    status = program.status();
  }
  result.out = readFile(outName);
  result.err = readFile(errName);
  unlink(outName);
  unlink(errName);
  result.status = code >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Loads row 0 with ENUM_FIRST, then advances with row ENUM_NEXT calls. The caller takes ownership
// of the returned record.
CodecFormat* presetFormat(int row) {
  CodecFormat* format = codec().formatCreateDefault();
  codec().formatEnumerate(format, ENUM_FIRST);
  for (int i = 0; i < row; ++i) codec().formatEnumerate(format, ENUM_NEXT);
  return format;
}

// Takes the first preset whose quality is within 0.01 of the one asked for, then sets rate and
// channels. A value the setter refuses leaves the preset's own value, and if no quality matches,
// the record stays wherever the walk ended.
CodecFormat* formatFor(float quality, int rate, int channels) {
  CodecFormat* format = codec().formatCreateDefault();
  for (int more = codec().formatEnumerate(format, ENUM_FIRST); more == 1;
       more = codec().formatEnumerate(format, ENUM_NEXT))
    if (std::fabs(format->quality - quality) < 0.01f) break;
  codec().formatSetParam(format, PARAM_RATE, &rate);
  codec().formatSetParam(format, PARAM_CHANNELS, &channels);
  return format;
}

namespace {
void drain(VorbisEncoder* encoder, std::string& out) {
  char buffer[8192];
  for (int got; (got = codec().encoderReadOutput(encoder, buffer, sizeof buffer)) > 0;) out.append(buffer, got);
}
}  // namespace

// The encoder refuses new PCM while earlier output waits, so every write is followed by a drain.
// chunkFrames must be positive or the position never advances. When the open fails, the failure is
// already recorded and the result is empty.
std::string encodeInMemory(const CodecFormat* format, const std::vector<int16_t>& samples, int chunkFrames,
                           const std::vector<std::string>& comments) {
  int err = -1;
  VorbisEncoder* encoder = codec().encoderOpen(format, &err);
  EXPECT_NE(encoder, nullptr);
  EXPECT_EQ(err, 0);
  if (encoder == nullptr) return {};
  for (const std::string& comment : comments) codec().encoderAddComment(encoder, TAG_WHOLE_COMMENT, comment.c_str());
  std::string out;
  const std::string pcm = pcmBytes(samples);
  const size_t chunk = static_cast<size_t>(chunkFrames) * format->channels * 2;
  for (size_t pos = 0; pos < pcm.size(); pos += chunk) {
    const int bytes = static_cast<int>(std::min(chunk, pcm.size() - pos));
    EXPECT_EQ(codec().encoderWritePcm(encoder, pcm.data() + pos, bytes), bytes);
    drain(encoder, out);
  }
  EXPECT_EQ(codec().encoderWritePcm(encoder, nullptr, 0), 0);
  drain(encoder, out);
  codec().encoderClose(encoder);
  return out;
}

// chunkBytes must be a positive multiple of the frame size, because the file encoder refuses
// partial frames. An ASSERT here returns from this function only, leaving the test marked failed.
void encodeToFile(const std::string& path, const CodecFormat* format, const std::vector<int16_t>& samples,
                  int chunkBytes, const std::vector<std::string>& comments) {
  int err = -1;
  EncoderFile* file = codec().encoderFileCreate(path.c_str(), format, &err);
  ASSERT_NE(file, nullptr) << "error " << err;
  for (const std::string& comment : comments) codec().encoderFileAddComment(file, TAG_WHOLE_COMMENT, comment.c_str());
  const std::string pcm = pcmBytes(samples);
  for (size_t pos = 0; pos < pcm.size(); pos += static_cast<size_t>(chunkBytes)) {
    const int bytes = static_cast<int>(std::min(static_cast<size_t>(chunkBytes), pcm.size() - pos));
    ASSERT_EQ(codec().encoderFileWrite(file, pcm.data() + pos, bytes), bytes);
  }
  ASSERT_EQ(codec().encoderFileClose(file), 0);
}

// Opens the file for 16-bit PCM and reads capacity bytes at a time until a read returns 0 or less.
// A failed open is recorded and gives an empty result.
std::string decodeWithPlugin(const std::string& path, int capacity) {
  int err = -1;
  VorbisDecoder* decoder = codec().decoderOpenFile(path.c_str(), SAMPLE_FORMAT_PCM16, &err);
  EXPECT_NE(decoder, nullptr) << path << ": error " << err;
  if (decoder == nullptr) return {};
  std::string pcm;
  std::vector<char> buffer(static_cast<size_t>(capacity));
  for (int got; (got = codec().decoderRead(decoder, buffer.data(), capacity)) > 0;) pcm.append(buffer.data(), got);
  codec().decoderClose(decoder);
  return pcm;
}

// Blanks each page's serial (bytes 14 to 17) and checksum (bytes 22 to 25), so encodings made
// under different serials compare byte for byte. Anything that is not a run of whole pages gives
// an empty string, and callers reject it so it cannot pass as a match.
std::string withoutSerials(const std::string& ogg) {
  std::string out = ogg;
  size_t pos = 0;
  while (pos < out.size()) {
    if (out.size() - pos < 27 || out.compare(pos, 4, "OggS") != 0) return {};
    const size_t segments = static_cast<unsigned char>(out[pos + 26]);
    if (out.size() - pos < 27 + segments) return {};
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += static_cast<unsigned char>(out[pos + 27 + i]);
    std::memset(&out[pos + 14], 0, 4);
    std::memset(&out[pos + 22], 0, 4);
    pos += 27 + segments + body;
  }
  // A last page whose body runs past the end leaves pos beyond the size, so the data is rejected
  // here.
  return pos == out.size() ? out : std::string();
}

// Records each page's offset, total size and header size (27 plus the lacing table). Any malformed
// or truncated page makes the whole result empty.
std::vector<OggPage> oggPages(const std::string& ogg) {
  std::vector<OggPage> pages;
  size_t pos = 0;
  while (pos < ogg.size()) {
    if (ogg.size() - pos < 27 || ogg.compare(pos, 4, "OggS") != 0) return {};
    const size_t segments = static_cast<unsigned char>(ogg[pos + 26]);
    if (ogg.size() - pos < 27 + segments) return {};
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += static_cast<unsigned char>(ogg[pos + 27 + i]);
    if (ogg.size() - pos < 27 + segments + body) return {};
    pages.push_back({pos, 27 + segments + body, 27 + segments});
    pos += 27 + segments + body;
  }
  return pages;
}

// where is a fraction of the page count and must be below 1: 0.5 of 20 pages picks page 10.
// MissingPage cuts that page out; the other damage flips the byte at offset 10 of its body.
std::string damagedOgg(const std::string& ogg, OggDamage damage, double where) {
  const std::vector<OggPage> pages = oggPages(ogg);
  EXPECT_GT(pages.size(), 8u) << "too few pages to damage one in the middle";
  if (pages.size() <= 8) return {};
  const OggPage& page = pages[static_cast<size_t>(where * static_cast<double>(pages.size()))];
  std::string out = ogg;
  if (damage == OggDamage::MissingPage) return out.erase(page.offset, page.size);
  out[page.offset + page.header + 10] ^= 0x5a;  // a body byte: the page's checksum no longer holds
  return out;
}

// Computes the Ogg checksum: zero the field, run a CRC-32 most-significant bit first from 0 over
// every byte of the page, then store the result low byte first at offset 22.
void setOggChecksum(std::string& page) {
  page.replace(22, 4, 4, '\0');
  uint32_t crc = 0;
  for (unsigned char byte : page) {
    crc ^= static_cast<uint32_t>(byte) << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  for (int i = 0; i < 4; ++i) page[22 + static_cast<size_t>(i)] = static_cast<char>(crc >> (8 * i));
}

// Returns the first page's serial, read low byte first from offset 14; data shorter than a page
// header gives 0.
uint32_t firstSerial(const std::string& ogg) {
  if (ogg.size() < 27) return 0;
  uint32_t serial = 0;
  for (int i = 3; i >= 0; --i) serial = (serial << 8) | static_cast<unsigned char>(ogg[14 + i]);
  return serial;
}

}  // namespace codec_test
