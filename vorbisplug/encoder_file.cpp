/*
 * Opens a VorbisEncoder for the format, then creates the output file, and passes PCM to the
 * encoder in chunks, writing the encoded bytes to the file after each chunk. A handle from create
 * must be used for write, addComment and tell, and ended by close. close calls writePcm with no
 * samples, drains once more, closes the descriptor and frees everything, returning 0 or 1.
 * writeFailed keeps a short write from any drain, so close reports it even when later writes
 * succeeded.
 */
#include "vorbisplug/encoder_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "vorbisplug/sample_format.h"
#include "vorbisplug/vorbis_encoder.h"

namespace {

// err may be null, and then the code is dropped.
void setError(int* err, int code) {
  if (err != nullptr) *err = code;
}

// Loops because write may take fewer bytes than asked and is retried after EINTR; any other error,
// or a write of zero bytes that would otherwise loop forever, gives false.
bool writeAll(int fd, const unsigned char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

EncoderFile* EncoderFile::create(const char* path, const CodecFormat* format, int* err) {
  setError(err, CODEC_OK);
  if (path == nullptr) {
    setError(err, CODEC_ERR_CREATE_OUTPUT);
    return nullptr;
  }
  // The format is checked before the file is touched, so a refused format never truncates
  // a file that is already there.
  VorbisEncoder* encoder = VorbisEncoder::open(format, err);
  if (encoder == nullptr) return nullptr;

  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    VorbisEncoder::close(encoder);
    setError(err, CODEC_ERR_CREATE_OUTPUT);
    return nullptr;
  }
  // Undoes everything done so far, unlinking the path, so a failed create leaves no empty file
  // behind.
  auto fail = [&](EncoderFile* file, int code) -> EncoderFile* {
    if (file != nullptr) std::free(file);
    VorbisEncoder::close(encoder);
    ::close(fd);
    ::unlink(path);
    setError(err, code);
    return nullptr;
  };

  // calloc zeroes the struct, so writeFailed starts false and buffer null until it is set.
  auto* file = static_cast<EncoderFile*>(std::calloc(1, sizeof(EncoderFile)));
  if (file == nullptr) return fail(nullptr, CODEC_ERR_NO_MEMORY);
  file->encoder = encoder;
  file->fd = fd;
  int size = 0;
  file->chunkSize = VorbisEncoder::getBufferSize(encoder, &size, &file->bufferSize);
  if (file->bufferSize <= 0) return fail(file, CODEC_ERR_BUFFER_SIZE);
  file->buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(file->bufferSize)));
  if (file->buffer == nullptr) return fail(file, CODEC_ERR_NO_MEMORY);
  return file;
}

bool EncoderFile::drain(EncoderFile* file) {
  for (;;) {
    // Keeps reading until the encoder returns 0, so everything it has produced so far reaches the
    // file before returning.
    const int count = VorbisEncoder::readOutput(file->encoder, file->buffer, file->bufferSize);
    if (count == 0) return true;
    if (!writeAll(file->fd, file->buffer, static_cast<size_t>(count))) {
      file->writeFailed = true;
      return false;
    }
  }
}

int EncoderFile::close(EncoderFile* file) {
  if (file == nullptr) return 0;
  // The descriptor is closed and everything is freed even when the last writePcm or drain fails;
  // writeFailed also catches a failed drain from an earlier write.
  bool ok = VorbisEncoder::writePcm(file->encoder, nullptr, 0) >= 0 && drain(file);
  if (::close(file->fd) != 0) ok = false;
  ok = ok && !file->writeFailed;
  VorbisEncoder::close(file->encoder);
  std::free(file->buffer);
  std::free(file);
  return ok ? 0 : 1;
}

int EncoderFile::addComment(EncoderFile* file, int tag, const char* text) {
  if (file == nullptr) return 0;
  return VorbisEncoder::addComment(file->encoder, tag, text);
}

int64_t EncoderFile::tell(EncoderFile* file) {
  if (file == nullptr) return -1;
  // The file offset, which is the count of bytes written so far, or -1 when lseek fails.
  return static_cast<int64_t>(::lseek(file->fd, 0, SEEK_CUR));
}

int EncoderFile::write(EncoderFile* file, const void* samples, int bytes) {
  if (file == nullptr || bytes < 0 || (bytes > 0 && samples == nullptr)) return -1;
  const CodecFormat* format = file->encoder->format;
  const int frameBytes = bytesPerSample(format->sampleFormat) * format->channels;
  // Refused as a whole, before any chunk is encoded, so that a failure consumes nothing.
  if (bytes % frameBytes != 0) return -1;
  // The chunk is rounded down to whole frames, for example 4096 with 6-byte frames gives 4092; a
  // chunk size below one frame becomes one frame.
  int chunkLimit = file->chunkSize - file->chunkSize % frameBytes;
  if (chunkLimit <= 0) chunkLimit = frameBytes;
  const auto* in = static_cast<const unsigned char*>(samples);
  int remaining = bytes;
  while (remaining > 0) {
    const int chunk = remaining < chunkLimit ? remaining : chunkLimit;
    // A failure in a later chunk returns -1 after the earlier chunks have already been encoded and
    // written.
    if (VorbisEncoder::writePcm(file->encoder, in, chunk) < 0) return -1;
    if (!drain(file)) return -1;
    in += chunk;
    remaining -= chunk;
  }
  return bytes;
}
