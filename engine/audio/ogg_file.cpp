/*
 * Adapts stdio to vorbisfile's callback table: read, seek and tell forward to fread, fseek and
 * ftell on the FILE* given as the data source.
 */
#include "engine/audio/ogg_file.h"

namespace {
size_t readOgg(void* ptr, size_t size, size_t count, void* source) {
  return std::fread(ptr, size, count, static_cast<FILE*>(source));
}
int seekOgg(void* source, ogg_int64_t offset, int whence) {
  return std::fseek(static_cast<FILE*>(source), static_cast<long>(offset), whence);
}
long tellOgg(void* source) { return std::ftell(static_cast<FILE*>(source)); }
}  // namespace

const ov_callbacks oggFileCallbacks = {readOgg, seekOgg, nullptr, tellOgg};
