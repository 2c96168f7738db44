#include "steamworks/cloud_store.h"

#include <sodium.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "steamworks/cloud_names.h"
#include "steamworks/disk_files.h"
#include "sys/files/temp_files.h"

namespace steamlocal {

namespace {
// Stored file: "LBC1", the name's length (2 bytes, little endian), the name, then the content.
const char kMagic[4] = {'L', 'B', 'C', '1'};
const size_t kHeaderFixed = 6;
const char kSuffix[] = ".cf";
}  // namespace

void CloudStore::open(const std::string& folder) {
  folder_ = folder;
  makeFolders(folder_, 0700);
  tempfiles::removeStale(folder_);
}

std::string CloudStore::pathFor(const std::string& canonical) const {
  std::string key = cloudNameKey(canonical);
  unsigned char hash[32];
  crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(key.data()), key.size(), nullptr, 0);
  return folder_ + "/" + hexEncode(hash, sizeof hash) + kSuffix;
}

bool CloudStore::readStored(const std::string& path, std::string& name, std::string* data, int64_t* size) const {
  std::string raw;
  if (data) {
    if (!readWholeFile(path, raw, kCloudMaxFileBytes + kHeaderFixed + kMaxCloudNameBytes)) return false;
  } else if (!readFileHead(path, raw, kHeaderFixed + kMaxCloudNameBytes, size)) {
    return false;
  }
  if (raw.size() < kHeaderFixed || std::memcmp(raw.data(), kMagic, 4) != 0) return false;
  size_t nameLength = uint8_t(raw[4]) | (size_t(uint8_t(raw[5])) << 8);
  if (nameLength == 0 || nameLength > kMaxCloudNameBytes || raw.size() < kHeaderFixed + nameLength) return false;
  name.assign(raw, kHeaderFixed, nameLength);
  size_t offset = kHeaderFixed + nameLength;
  if (data) {
    if (size) *size = int64_t(raw.size() - offset);
    data->assign(raw, offset, std::string::npos);
  } else if (size) {
    *size -= int64_t(offset);
  }
  return true;
}

bool CloudStore::write(const char* name, const void* data, size_t size) {
  std::string canonical;
  if (folder_.empty() || !canonicalCloudName(name, canonical) || size > kCloudMaxFileBytes) return false;
  if (size > 0 && !data) return false;
  int64_t old = this->size(name);
  if (usedBytes() - uint64_t(old > 0 ? old : 0) + size > kCloudQuotaBytes) return false;
  std::string raw(kMagic, 4);
  raw.push_back(char(canonical.size() & 0xff));
  raw.push_back(char(canonical.size() >> 8));
  raw += canonical;
  raw.append(static_cast<const char*>(data), size);
  return writeFileAtomic(pathFor(canonical), raw, 0600);
}

bool CloudStore::read(const char* name, std::string& data) const {
  std::string canonical, stored;
  if (folder_.empty() || !canonicalCloudName(name, canonical)) return false;
  return readStored(pathFor(canonical), stored, &data, nullptr);
}

bool CloudStore::exists(const char* name) const { return size(name) >= 0; }

int64_t CloudStore::size(const char* name) const {
  std::string canonical, stored;
  int64_t bytes = -1;
  if (folder_.empty() || !canonicalCloudName(name, canonical)) return -1;
  if (!readStored(pathFor(canonical), stored, nullptr, &bytes)) return -1;
  return bytes;
}

bool CloudStore::remove(const char* name) {
  std::string canonical;
  if (folder_.empty() || !canonicalCloudName(name, canonical)) return false;
  return removeFile(pathFor(canonical));
}

std::vector<CloudStore::Entry> CloudStore::list() const {
  std::vector<Entry> entries;
  const size_t suffixLength = sizeof kSuffix - 1;
  for (const std::string& file : listFolder(folder_)) {
    if (file.size() <= suffixLength || file.compare(file.size() - suffixLength, suffixLength, kSuffix) != 0) continue;
    Entry e;
    if (readStored(folder_ + "/" + file, e.name, nullptr, &e.size)) entries.push_back(e);
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return entries;
}

uint64_t CloudStore::usedBytes() const {
  uint64_t total = 0;
  for (const Entry& e : list()) total += uint64_t(e.size);
  return total;
}

}  // namespace steamlocal
