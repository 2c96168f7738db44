#include "vorbisplug/link_serials.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <unordered_map>

namespace {

constexpr size_t kSerialAt = 14;
constexpr size_t kChecksumAt = 22;

struct StreamState {
  bool open = false;      // its start page came and its end page not yet
  uint32_t given = 0;     // the serial the decoder sees
};

// Which pages need another serial: those of a stream that starts with the serial of a stream that
// already ended.
std::vector<std::pair<size_t, uint32_t>> pagesToRenumber(const std::vector<IndexedPage>& pages) {
  std::set<uint32_t> taken;
  for (const IndexedPage& page : pages) taken.insert(page.serial);
  // Fresh serials are looked for from where the last one was found, never again from the start:
  // a file of many links that share one serial costs one pass over the serials, not one per link.
  bool anyFresh = false;
  uint32_t candidate = 0;
  auto fresh = [&](uint32_t from) {
    if (!anyFresh) candidate = from;
    anyFresh = true;
    while (taken.count(++candidate) != 0) {
    }
    taken.insert(candidate);
    return candidate;
  };
  std::unordered_map<uint32_t, StreamState> streams;
  std::vector<std::pair<size_t, uint32_t>> renumber;
  for (size_t i = 0; i < pages.size(); ++i) {
    const IndexedPage& page = pages[i];
    auto found = streams.find(page.serial);
    if (page.begins) {
      if (found == streams.end())
        found = streams.emplace(page.serial, StreamState{true, page.serial}).first;
      else if (!found->second.open)
        found->second = StreamState{true, fresh(page.serial)};
    }
    if (found == streams.end()) continue;
    if (found->second.given != page.serial) renumber.emplace_back(i, found->second.given);
    if (page.ends) found->second.open = false;
  }
  return renumber;
}

void put32(unsigned char* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

bool LinkSerials::plan(FILE* stream, std::vector<IndexedPage>& pages) {
  patches.clear();
  const std::vector<std::pair<size_t, uint32_t>> renumber = pagesToRenumber(pages);
  std::vector<unsigned char> bytes;
  for (const auto& [index, serial] : renumber) {
    // The page is read again whole to set its checksum for the new serial.
    if (!readPage(stream, pages[index], bytes)) {
      patches.clear();
      return false;
    }
    ogg_page page = asOggPage(bytes);
    put32(bytes.data() + kSerialAt, serial);
    ogg_page_checksum_set(&page);
    SerialPatch patch;
    patch.offset = pages[index].offset;
    std::memcpy(patch.serial, bytes.data() + kSerialAt, 4);
    std::memcpy(patch.checksum, bytes.data() + kChecksumAt, 4);
    patches.push_back(patch);
  }
  for (const auto& [index, serial] : renumber) pages[index].serial = serial;
  return true;
}

void LinkSerials::patch(int64_t offset, unsigned char* bytes, size_t size) const {
  if (patches.empty() || size == 0) return;
  const int64_t end = offset + static_cast<int64_t>(size);
  // The first page whose patched fields may reach into the bytes.
  auto it = std::lower_bound(patches.begin(), patches.end(), offset - static_cast<int64_t>(kChecksumAt + 4),
                             [](const SerialPatch& p, int64_t at) { return p.offset < at; });
  for (; it != patches.end() && it->offset < end; ++it) {
    for (const auto& [field, value] : {std::pair<size_t, const unsigned char*>{kSerialAt, it->serial},
                                       std::pair<size_t, const unsigned char*>{kChecksumAt, it->checksum}}) {
      for (size_t i = 0; i < 4; ++i) {
        const int64_t at = it->offset + static_cast<int64_t>(field + i);
        if (at >= offset && at < end) bytes[at - offset] = value[i];
      }
    }
  }
}
