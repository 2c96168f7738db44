/*
 * Reads and writes 16-bit PCM RIFF WAVE files through stdio. WavReader::open walks the chunk list
 * until it has a fmt chunk and then a data chunk, and leaves the file at the first sample so
 * readFrames can pull whole frames until the counted frames run out. WavWriter::create writes a
 * full header with zero sizes, write appends sample bytes and counts them, and finish seeks back
 * to patch the RIFF and data sizes before closing. The destructors close any file that finish did
 * not.
 */
#include "apps/cdxhost/wav_file.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "apps/cdxhost/little_endian.h"

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// Keeps the RIFF size, headerBytes - 8 + dataBytes, within 32 bits for the largest header: its 68
// - 8 = 60 bytes sit above the data.
constexpr uint64_t kMaxRiffData = 0xFFFFFFFFull - 60;
// KSDATAFORMAT_SUBTYPE_PCM: the sub-format of an extensible WAVE file of integer samples.
constexpr unsigned char kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                             0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Sizes that writers streaming to a pipe leave in place of the data size they cannot go back
// and fill in: all ones, sox's 0x7FFFF000, or nothing at all.
bool isStreamedSize(uint32_t size) { return size == 0xFFFFFFFFu || size == 0x7FFFF000u || size == 0; }

void put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void put16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

}  // namespace

WavReader::~WavReader() {
  if (file != nullptr) std::fclose(file);
}

bool WavReader::open(const std::string& path, std::string& error) {
  file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  // The file's length bounds what a data chunk can hold; a failed ftell's -1 ends up as 0
  // available bytes below.
  std::fseek(file, 0, SEEK_END);
  const long fileSize = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);

  unsigned char riff[12];
  if (std::fread(riff, 1, 12, file) != 12 || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0) {
    error = path + ": not a RIFF WAVE file";
    return false;
  }
  bool haveFormat = false;
  for (;;) {
    unsigned char header[8];
    if (std::fread(header, 1, 8, file) != 8) {
      error = path + (haveFormat ? ": no data chunk" : ": no fmt chunk");
      return false;
    }
    const uint32_t size = le32(header + 4);
    // start is the first byte of the chunk's body, from which the next chunk header is found.
    const long start = std::ftell(file);
    if (std::memcmp(header, "fmt ", 4) == 0) {
      unsigned char fmt[40] = {};
      // At most 40 bytes are read; the rest of a longer chunk is skipped by the seek at the bottom
      // of the loop, and fewer than 16 bytes read count as damage.
      if (size < 16 || std::fread(fmt, 1, size < sizeof fmt ? size : sizeof fmt, file) < 16) {
        error = path + ": damaged fmt chunk";
        return false;
      }
      uint16_t tag = le16(fmt);
      if (tag == kFormatExtensible && size >= 40) tag = le16(fmt + 24);  // sub-format GUID
      channels = le16(fmt + 2);
      rate = static_cast<int>(le32(fmt + 4));
      const uint16_t blockAlign = le16(fmt + 12);
      const uint16_t bits = le16(fmt + 14);
      if (tag != kFormatPcm || bits != 16) {
        error = path + ": only 16-bit PCM WAVE files can be encoded";
        return false;
      }
      // Each frame is two bytes per channel, e.g. 2 channels need a block align of 4.
      if (channels < 1 || rate < 1 || blockAlign != channels * 2) {
        error = path + ": damaged fmt chunk";
        return false;
      }
      haveFormat = true;
    } else if (std::memcmp(header, "data", 4) == 0) {
      if (!haveFormat) {
        error = path + ": data chunk before the fmt chunk";
        return false;
      }
      int64_t available = fileSize - start;
      if (available < 0) available = 0;
      // A streamed size means "to the end of the file"; any other size beyond the file's end
      // means the file was cut short, and half a sound is no success.
      const bool streamed = isStreamedSize(size);
      if (!streamed && size > available) {
        error = path + ": the data chunk holds " + std::to_string(size) + " bytes, but only " +
                std::to_string(available) + " are in the file (the file is cut short)";
        return false;
      }
      // Example: 4 channels and 1001 available bytes in a streamed chunk give 125 frames and 1
      // partial byte left out.
      const int64_t bytes = streamed ? available : size;
      frames = bytes / (channels * 2);
      partialFrameBytes = bytes % (channels * 2);
      framesLeft = frames;
      return true;
    }
    // Chunks are padded to even sizes.
    if (std::fseek(file, start + static_cast<long>(size) + (size & 1), SEEK_SET) != 0) {
      error = path + ": damaged chunk list";
      return false;
    }
  }
}

size_t WavReader::readFrames(void* out, size_t maxFrames) {
  if (framesLeft <= 0) return 0;
  // Never asks for more than the remaining counted frames, so chunks after the data are not read
  // as samples.
  if (static_cast<int64_t>(maxFrames) > framesLeft) maxFrames = static_cast<size_t>(framesLeft);
  const size_t got = std::fread(out, static_cast<size_t>(channels) * 2, maxFrames, file);
  if (got < maxFrames) cutShort = true;
  // After a short read, later calls return 0 and cutShort stays set.
  framesLeft = got < maxFrames ? 0 : framesLeft - static_cast<int64_t>(got);
  return got;
}

WavWriter::~WavWriter() {
  if (file != nullptr) std::fclose(file);
}

bool WavWriter::create(const std::string& path, int rate, int channelCount, uint32_t channelMask, std::string& error) {
  file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  channels = channelCount;
  // Up to two channels get the plain 16-byte fmt body, and more get the 40-byte extensible one,
  // making headerBytes 44 or 68.
  const bool extensible = channels > 2;
  const uint32_t formatBytes = extensible ? 40 : 16;
  headerBytes = static_cast<long>(20 + formatBytes + 8);
  // The RIFF and data sizes stay zero here until finish fills them in.
  unsigned char header[68] = {};
  std::memcpy(header, "RIFF", 4);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  put32(header + 16, formatBytes);
  put16(header + 20, extensible ? kFormatExtensible : kFormatPcm);
  put16(header + 22, static_cast<uint16_t>(channels));
  put32(header + 24, static_cast<uint32_t>(rate));
  put32(header + 28, static_cast<uint32_t>(rate) * static_cast<uint32_t>(channels) * 2);
  put16(header + 32, static_cast<uint16_t>(channels * 2));
  put16(header + 34, 16);
  if (extensible) {
    put16(header + 36, 22);  // the extension's size
    put16(header + 38, 16);  // valid bits per sample
    put32(header + 40, channelMask);
    std::memcpy(header + 44, kPcmSubFormat, sizeof kPcmSubFormat);
  }
  std::memcpy(header + headerBytes - 8, "data", 4);
  if (std::fwrite(header, 1, static_cast<size_t>(headerBytes), file) != static_cast<size_t>(headerBytes)) {
    error = path + ": cannot write";
    return false;
  }
  return true;
}

bool WavWriter::write(const void* data, size_t bytes) {
  if (failed) return false;
  // Refuses a write that would push the sizes past 32 bits; after any failure, every later write
  // returns false and finish reports it.
  if (dataBytes + bytes > kMaxRiffData || std::fwrite(data, 1, bytes, file) != bytes) {
    failed = true;
    return false;
  }
  dataBytes += bytes;
  return true;
}

bool WavWriter::finish() {
  unsigned char sizes[4];
  bool ok = !failed;
  if (ok) {
    // The RIFF size counts everything after its own 8 bytes: a 44-byte header and 1000 data bytes
    // give 1036.
    put32(sizes, static_cast<uint32_t>(static_cast<uint64_t>(headerBytes) - 8 + dataBytes));
    ok = std::fseek(file, 4, SEEK_SET) == 0 && std::fwrite(sizes, 1, 4, file) == 4;
    put32(sizes, static_cast<uint32_t>(dataBytes));
    ok = ok && std::fseek(file, headerBytes - 4, SEEK_SET) == 0 && std::fwrite(sizes, 1, 4, file) == 4;
  }
  // Closes even after a failed step, and clears file so the destructor does not close it again.
  if (std::fclose(file) != 0) ok = false;
  file = nullptr;
  return ok;
}
