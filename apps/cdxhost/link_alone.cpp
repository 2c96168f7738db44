#include "apps/cdxhost/link_alone.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace {

// A link this large is no short one; its bytes are not copied.
constexpr uint64_t kLargestLink = 64u << 20;

// The link's bytes, copied from the file into an anonymous memory file (no file on disk is made).
int copyIntoMemory(const std::string& path, const StreamLink& link) {
  const uint64_t size = link.endByte - link.firstByte;
  std::FILE* in = std::fopen(path.c_str(), "rbe");
  if (in == nullptr) return -1;
  std::vector<unsigned char> bytes(static_cast<size_t>(size));
  const bool read = fseeko(in, static_cast<off_t>(link.firstByte), SEEK_SET) == 0 &&
                    std::fread(bytes.data(), 1, bytes.size(), in) == bytes.size();
  std::fclose(in);
  if (!read) return -1;
  const int memory = memfd_create("cdxhost-link", MFD_CLOEXEC);
  if (memory < 0) return -1;
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(memory, bytes.data() + written, bytes.size() - written);
    if (n <= 0) {
      ::close(memory);
      return -1;
    }
    written += static_cast<size_t>(n);
  }
  return memory;
}

}  // namespace

int64_t samplesOfLinkAlone(const CodecInterface& codec, const std::string& path, const StreamLink& link) {
  if (link.format.channels <= 0 || link.endByte <= link.firstByte || link.endByte - link.firstByte > kLargestLink) return -1;
  const int memory = copyIntoMemory(path, link);
  if (memory < 0) return -1;
  // The plug-in opens files by name: the memory file's name in this process.
  const std::string name = "/proc/self/fd/" + std::to_string(memory);
  int err = 0;
  VorbisDecoder* decoder = codec.decoderOpenFile(name.c_str(), SAMPLE_FORMAT_PCM16, &err);
  int64_t bytes = -1;
  if (decoder != nullptr) {
    bytes = 0;
    std::vector<unsigned char> buffer(64 * 1024);
    for (int got; (got = codec.decoderRead(decoder, buffer.data(), static_cast<int>(buffer.size()))) > 0;) bytes += got;
    codec.decoderClose(decoder);
  }
  ::close(memory);
  return bytes < 0 ? -1 : bytes / (2 * int64_t{link.format.channels});
}
