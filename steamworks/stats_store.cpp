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

bool StatsStore::read(const std::string& path, std::map<std::string, bool>& achieved, Unreadable& damaged) {
  achieved.clear();
  damaged = Unreadable();
  std::string text;
  if (!readWholeFile(path, text, 1 << 20)) return !fileExists(path);
  size_t pos = 0, number = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    number++;
    if (line.empty()) continue;
    size_t eq = line.find('=');
    const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
    const std::string name = line.substr(0, eq);
    if (eq != std::string::npos && validName(name.c_str()) && name.size() == eq && (value == "0" || value == "1")) {
      achieved[name] = value == "1";
    } else {
      damaged.lines.push_back(line);
      damaged.numbers.push_back(number);
    }
  }
  return true;
}

bool StatsStore::load(const std::string& path) {
  path_ = path;
  const bool ok = read(path, achieved_, damaged_);
  if (clearedAll_) achieved_.clear();
  for (const auto& [name, achieved] : changes_) achieved_[name] = achieved;
  return ok;
}

bool StatsStore::save() {
  if (path_.empty()) return false;
  std::map<std::string, bool> merged;
  Unreadable damaged;
  if (!read(path_, merged, damaged)) return false;
  if (clearedAll_) merged.clear();
  for (const auto& [name, achieved] : changes_) merged[name] = achieved;
  std::string text;
  for (const auto& [name, achieved] : merged) text += name + "=" + (achieved ? "1" : "0") + "\n";
  for (const std::string& line : damaged.lines) text += line + "\n";
  size_t slash = path_.rfind('/');
  if (slash != std::string::npos) makeFolders(path_.substr(0, slash), 0700);
  if (!writeFileAtomic(path_, text, 0600)) return false;
  achieved_ = std::move(merged);
  damaged_ = std::move(damaged);
  changes_.clear();
  clearedAll_ = false;
  return true;
}

bool StatsStore::get(const std::string& name) const {
  auto it = achieved_.find(name);
  return it != achieved_.end() && it->second;
}

void StatsStore::set(const std::string& name, bool achieved) {
  achieved_[name] = achieved;
  changes_[name] = achieved;
}

void StatsStore::clearAll() {
  achieved_.clear();
  changes_.clear();
  clearedAll_ = true;
}

}  // namespace steamlocal
