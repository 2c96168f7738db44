#include "steamworks/stats_store.h"

#include <cstring>

#include "steamworks/disk_files.h"

namespace steamlocal {

bool StatsStore::validName(const char* name) {
  if (!name) return false;
  size_t length = strnlen(name, 128);
  if (length == 0 || length > 127) return false;
  for (size_t i = 0; i < length; i++) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c <= 0x20 || c == 0x7f || c == '=') return false;
  }
  return true;
}

bool StatsStore::load(const std::string& path) {
  path_ = path;
  achieved_.clear();
  std::string text;
  if (!readWholeFile(path, text, 1 << 20)) return !fileExists(path);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    size_t eq = line.rfind('=');
    if (eq == std::string::npos) continue;
    std::string name = line.substr(0, eq);
    if (validName(name.c_str()) && name.size() == eq) achieved_[name] = line.substr(eq + 1) == "1";
  }
  return true;
}

bool StatsStore::save() const {
  if (path_.empty()) return false;
  std::string text;
  for (const auto& [name, achieved] : achieved_) text += name + "=" + (achieved ? "1" : "0") + "\n";
  size_t slash = path_.rfind('/');
  if (slash != std::string::npos) makeFolders(path_.substr(0, slash), 0700);
  return writeFileAtomic(path_, text, 0600);
}

bool StatsStore::get(const std::string& name) const {
  auto it = achieved_.find(name);
  return it != achieved_.end() && it->second;
}

void StatsStore::set(const std::string& name, bool achieved) { achieved_[name] = achieved; }

}  // namespace steamlocal
