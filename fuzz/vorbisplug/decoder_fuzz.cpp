// The decoder on damaged and mutated Ogg files: opening, format, comments, lengths, reads and
// seeks must end in results or error codes, never in a crash or an endless loop.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "fuzz/ogg_page_checksums.h"
#include "vorbisplug/codec_interface.h"

namespace {

const CodecInterface& codec() {
  static CodecInterface table = [] {
    CodecInterface loaded{};
    cdxGetInterface(&loaded, sizeof loaded);
    return loaded;
  }();
  return table;
}

const std::string& inputPath() {
  static const std::string path = "decoder-input-" + std::to_string(getpid()) + ".ogg";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CodecInterface& c = codec();
  FILE* file = std::fopen(inputPath().c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  int err = -1;
  VorbisDecoder* decoder = c.decoderOpenFile(inputPath().c_str(), SAMPLE_FORMAT_DEFAULT, &err);
  if (decoder == nullptr) return 0;
  if (CodecFormat* format = c.decoderGetFormat(decoder)) {
    char text[200];
    c.formatDescribe(format, text, sizeof text);
    c.formatFree(format);
  }
  char comment[64];
  for (int tag = -2; tag <= TAG_COUNT; ++tag) c.decoderGetComment(decoder, tag, comment, sizeof comment);

  const int64_t total = c.decoderPcmTotal(decoder);
  c.decoderTimeTotal(decoder);
  // The read size comes from the input, including sizes below one frame.
  const int capacity = size > 0 ? 1 + data[size - 1] * 37 : 4096;
  std::vector<char> buffer(static_cast<size_t>(capacity));
  size_t decoded = 0;
  for (int got; decoded < (4u << 20) && (got = c.decoderRead(decoder, buffer.data(), capacity)) > 0;)
    decoded += static_cast<size_t>(got);
  if (total > 0) {
    // A damaged file can claim a length near the largest position: no product may overflow.
    const int64_t target = size > 1 ? total / 255 * data[size - 2] : 0;
    if (c.decoderSeekPcm(decoder, target) == 0) c.decoderRead(decoder, buffer.data(), capacity);
    c.decoderSeekTime(decoder, size > 2 ? data[size - 3] / 100.0 : 0.0);
    c.decoderPcmTell(decoder);
    c.decoderRead(decoder, buffer.data(), capacity);
  }
  c.decoderClose(decoder);
  return 0;
}

// Most mutated inputs get their pages' checksums set again, so that mutations reach the set-up
// header and the link boundaries of chains.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  size = LLVMFuzzerMutate(data, size, maxSize);
  if (seed % 8 != 0) fuzzogg::setPageChecksums(data, size);
  return size;
}
