#include "vorbisplug/link_serials.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <set>
#include <unordered_map>

namespace {

constexpr size_t kReadBytes = 64 * 1024;
constexpr size_t kSerialAt = 14;
constexpr size_t kChecksumAt = 22;

struct PageSeen {
  int64_t offset;
  uint32_t serial;
  bool begins, ends;
};

// Every page whose checksum holds, in file order. libogg finds them, as the decoder will.
bool listPages(FILE* stream, std::vector<PageSeen>& pages) {
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  int64_t offset = 0;
  bool ok = true;
  for (bool more = true; more;) {
    ogg_page page;
    const long result = ogg_sync_pageseek(&sync, &page);
    if (result < 0) {
      offset += -result;
    } else if (result > 0) {
      pages.push_back({offset, static_cast<uint32_t>(ogg_page_serialno(&page)), ogg_page_bos(&page) != 0,
                       ogg_page_eos(&page) != 0});
      offset += result;
    } else {
      char* buffer = ogg_sync_buffer(&sync, kReadBytes);
      const size_t got = buffer != nullptr ? std::fread(buffer, 1, kReadBytes, stream) : 0;
      if (got == 0) {
        ok = buffer != nullptr && std::ferror(stream) == 0;
        more = false;
      } else {
        ogg_sync_wrote(&sync, static_cast<long>(got));
      }
    }
  }
  ogg_sync_clear(&sync);
  return ok;
}

struct StreamState {
  bool open = false;      // its start page came and its end page not yet
  uint32_t given = 0;     // the serial the decoder sees
};

// Which pages need another serial: those of a stream that starts with the serial of a stream that
// already ended.
std::vector<std::pair<size_t, uint32_t>> pagesToRenumber(const std::vector<PageSeen>& pages) {
  std::set<uint32_t> taken;
  for (const PageSeen& page : pages) taken.insert(page.serial);
  uint32_t candidate = 0;
  auto fresh = [&](uint32_t from) {
    candidate = from;
    while (taken.count(++candidate) != 0) {
    }
    taken.insert(candidate);
    return candidate;
  };
  std::unordered_map<uint32_t, StreamState> streams;
  std::vector<std::pair<size_t, uint32_t>> renumber;
  for (size_t i = 0; i < pages.size(); ++i) {
    const PageSeen& page = pages[i];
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

bool LinkSerials::scan(FILE* stream) {
  patches.clear();
  // A stream that cannot go back to its start (a pipe) is left as it is, unread.
  if (std::fseek(stream, 0, SEEK_SET) != 0) return false;
  try {
    return scanFromStart(stream);
  } catch (const std::bad_alloc&) {
    patches.clear();
    std::clearerr(stream);
    std::fseek(stream, 0, SEEK_SET);
    return false;
  }
}

bool LinkSerials::scanFromStart(FILE* stream) {
  std::vector<PageSeen> pages;
  const bool listed = listPages(stream, pages);
  bool ok = listed;
  const std::vector<std::pair<size_t, uint32_t>> renumber =
      listed ? pagesToRenumber(pages) : std::vector<std::pair<size_t, uint32_t>>{};
  std::vector<unsigned char> bytes;
  for (const auto& [index, serial] : renumber) {
    // The page is read again whole to set its checksum for the new serial.
    const int64_t offset = pages[index].offset;
    unsigned char header[27 + 255];
    if (std::fseek(stream, static_cast<long>(offset), SEEK_SET) != 0 || std::fread(header, 1, 27, stream) != 27 ||
        std::fread(header + 27, 1, header[26], stream) != header[26]) {
      ok = false;
      break;
    }
    size_t bodySize = 0;
    for (int s = 0; s < header[26]; ++s) bodySize += header[27 + s];
    bytes.resize(bodySize);
    if (std::fread(bytes.data(), 1, bodySize, stream) != bodySize) {
      ok = false;
      break;
    }
    ogg_page page;
    page.header = header;
    page.header_len = 27 + header[26];
    page.body = bytes.data();
    page.body_len = static_cast<long>(bodySize);
    put32(header + kSerialAt, serial);
    ogg_page_checksum_set(&page);
    SerialPatch patch;
    patch.offset = offset;
    std::memcpy(patch.serial, header + kSerialAt, 4);
    std::memcpy(patch.checksum, header + kChecksumAt, 4);
    patches.push_back(patch);
  }
  if (!ok) patches.clear();
  std::clearerr(stream);
  return std::fseek(stream, 0, SEEK_SET) == 0 && ok;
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
