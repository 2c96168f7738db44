/*
 * Records each given page's new granule bytes and recomputed checksum, then overwrites those
 * fields in any bytes later read from the file that cover them. Pages must be added in file order,
 * since apply binary-searches the patches by offset.
 */
#include "vorbisplug/granule_patches.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>

namespace {

// In an Ogg page header the 8-byte little-endian granule position starts at byte 6 and the 4-byte
// checksum at byte 22.
constexpr size_t kGranuleAt = 6;
constexpr size_t kChecksumAt = 22;

}  // namespace

bool GranulePatches::add(int file, const IndexedPage& page, int64_t granule) {
  std::vector<unsigned char> bytes;
  if (!readPage(file, page, bytes)) return false;
  for (size_t i = 0; i < 8; ++i) bytes[kGranuleAt + i] = static_cast<unsigned char>(static_cast<uint64_t>(granule) >> (8 * i));
  ogg_page ogg = asOggPage(bytes);
  // The checksum is recomputed over the whole page with its new granule.
  ogg_page_checksum_set(&ogg);
  GranulePatch patch;
  patch.offset = page.offset;
  std::memcpy(patch.granule, bytes.data() + kGranuleAt, sizeof patch.granule);
  std::memcpy(patch.checksum, bytes.data() + kChecksumAt, sizeof patch.checksum);
  patches.push_back(patch);
  return true;
}

void GranulePatches::apply(int64_t offset, unsigned char* bytes, size_t size) const {
  if (patches.empty() || size == 0) return;
  const int64_t end = offset + static_cast<int64_t>(size);
  // The first page whose patched fields may reach into the bytes.
  auto it = std::lower_bound(patches.begin(), patches.end(), offset - static_cast<int64_t>(kChecksumAt + 4),
                             [](const GranulePatch& p, int64_t at) { return p.offset < at; });
  for (; it != patches.end() && it->offset < end; ++it) {
    auto put = [&](size_t field, const unsigned char* value, size_t length) {
      for (size_t i = 0; i < length; ++i) {
        const int64_t at = it->offset + static_cast<int64_t>(field + i);
        // Only bytes inside the read are written, so a read that cuts a field gets its slice.
        if (at >= offset && at < end) bytes[at - offset] = value[i];
      }
    };
    put(kGranuleAt, it->granule, sizeof it->granule);
    put(kChecksumAt, it->checksum, sizeof it->checksum);
  }
}
