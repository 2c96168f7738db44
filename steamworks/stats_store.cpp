/*
 * Keeps one application's achievements in memory and mirrors them to a text file of name=0 or
 * name=1 lines. Each set or clearAll is numbered and held pending until stored, and load and
 * stored lay the pending changes over what the file holds. A write first takes a snapshot of the
 * pending changes (unstored). It then rereads and rewrites the whole file (writeChanges) and drops
 * only the changes that snapshot covered (stored).
 */
#include "steamworks/stats_store.h"

#include <cerrno>
#include <cstring>
#include <iterator>

#include "steamworks/disk_files.h"

namespace steamlocal {

bool StatsStore::validName(const char* name) {
  if (!name) return false;
  // At most 128 bytes are scanned, so a length of 128 means 128 or more; names are therefore 1 to
  // 127 bytes long.
  size_t length = strnlen(name, 128);
  if (length == 0 || length > 127) return false;
  for (size_t i = 0; i < length; i++) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    // Control bytes, space, DEL and '=' are refused, since an '=' or a newline in a name would
    // split its name=value line when it is read back.
    if (c <= 0x20 || c == 0x7f || c == '=') return false;
  }
  return true;
}

bool StatsStore::read(const std::string& path, FileContent& content, std::string* why) {
  content = FileContent();
  std::string text;
  if (!readWholeFile(path, text, kMaxFileBytes)) {
    if (!fileExists(path)) return true;
    if (why) *why = whyUnreadable(path, kMaxFileBytes);
    return false;
  }
  size_t pos = 0, number = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    number++;
    // Empty lines are skipped only after being counted, so damagedNumbers keep the file's own line
    // numbers.
    if (line.empty()) continue;
    size_t eq = line.find('=');
    const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
    const std::string name = line.substr(0, eq);
    // validName stops at the first NUL, so name.size() == eq rejects a NUL inside the name. For
    // example, x=1 is kept, while x=2, a bare x and x=1=1 become damaged lines.
    if (eq != std::string::npos && validName(name.c_str()) && name.size() == eq && (value == "0" || value == "1")) {
      content.achieved[name] = value == "1";
    } else {
      content.damagedLines.push_back(line);
      content.damagedNumbers.push_back(number);
    }
  }
  return true;
}

void StatsStore::applyChanges() {
  // A pending clearAll empties the map before pending sets are laid over it, so a clear followed
  // by set(a) leaves only a.
  if (clearedAllAt_) achieved_.clear();
  for (const auto& [name, change] : changes_) achieved_[name] = change.achieved;
}

bool StatsStore::load(const std::string& path) {
  path_ = path;
  const bool ok = read(path, file_);
  achieved_ = file_.achieved;
  applyChanges();
  return ok;
}

StatsStore::Changes StatsStore::unstored() const {
  Changes changes;
  for (const auto& [name, change] : changes_) changes.set[name] = change.achieved;
  changes.clearedAll = clearedAllAt_ != 0;
  changes.upTo = changesMade_;
  return changes;
}

StatsStore::Written StatsStore::writeChanges(const std::string& path, const Changes& changes, FileContent& written,
                                             std::string& why) {
  // Read again now: what another process stored meanwhile stays. A file that cannot be read is
  // never written over: it may hold what was stored.
  if (!read(path, written, &why)) return Written::cannotRead;
  if (changes.clearedAll) written.achieved.clear();
  for (const auto& [name, achieved] : changes.set) written.achieved[name] = achieved;
  std::string text;
  for (const auto& [name, achieved] : written.achieved) text += name + "=" + (achieved ? "1" : "0") + "\n";
  for (const std::string& line : written.damagedLines) text += line + "\n";
  size_t slash = path.rfind('/');
  if (slash != std::string::npos) makeFolders(path.substr(0, slash), 0700);
  if (writeFileAtomic(path, text, 0600)) return Written::yes;
  // errno is saved across building why, which may change it, so the caller still sees the write's
  // own error, such as ENOSPC.
  const int error = errno;
  why = "cannot write " + path + " (" + std::strerror(error) + ")";
  errno = error;
  return Written::cannotWrite;
}

void StatsStore::stored(const Changes& changes, FileContent written) {
  for (auto it = changes_.begin(); it != changes_.end();)
    it = it->second.number <= changes.upTo ? changes_.erase(it) : std::next(it);
  if (clearedAllAt_ <= changes.upTo) clearedAllAt_ = 0;
  file_ = std::move(written);
  achieved_ = file_.achieved;
  applyChanges();
}

bool StatsStore::save() {
  if (path_.empty()) return false;
  const Changes changes = unstored();
  FileContent written;
  std::string why;
  const Written result = writeChanges(path_, changes, written, why);
  if (result == Written::cannotRead) errno = EIO;
  if (result != Written::yes) return false;
  stored(changes, std::move(written));
  return true;
}

bool StatsStore::get(const std::string& name) const {
  auto it = achieved_.find(name);
  return it != achieved_.end() && it->second;
}

void StatsStore::set(const std::string& name, bool achieved) {
  achieved_[name] = achieved;
  // Each set takes a new number and replaces any older pending change to the same name.
  changes_[name] = {achieved, ++changesMade_};
}

void StatsStore::clearAll() {
  achieved_.clear();
  changes_.clear();
  clearedAllAt_ = ++changesMade_;
}

}  // namespace steamlocal
