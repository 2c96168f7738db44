/*
 * Keeps Workshop items under <root>/workshop and each user's subscription lists under the user's
 * folder, making every change under the store lock that a StoreLock holds for the call. publish
 * and update check the change, build the new ItemMeta and pass it to writeItem, which writes the
 * revision's files before the description that names them. Reads take no lock and accept a file
 * only when it parses and its size matches the description. Subscription changes rewrite the whole
 * list, keeping its damaged lines.
 */
#include "steamworks/workshop_store.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "steamworks/disk_files.h"
#include "steamworks/user_lock.h"

namespace steamlocal {

namespace {
// Held for the length of one change; why says who holds it, or why it cannot be taken, when it is not.
class StoreLock {
 public:
  // busy_ is declared before fd_, so its default is set before takeRootLock runs and can change
  // it. failure() reads it.
  StoreLock(const std::string& folder, LockWait wait, std::string& why)
      : fd_(takeRootLock(folder + "/lock", why, wait, &busy_)) {}
  ~StoreLock() { closeLock(fd_); }
  bool held() const { return fd_ >= 0; }
  EResult failure() const { return busy_ ? k_EResultBusy : k_EResultIOFailure; }

 private:
  bool busy_ = false;
  int fd_;
};

// A new name must be one that may be published now; a stored item's own name stays its name.
bool acceptableName(const std::string& name, const std::string* stored) {
  // A name with direction marks passes only when it equals the item's stored name. An empty name
  // never passes, so a change cannot clear a preview.
  return validNewFileName(name) || (stored && name == *stored && validPlainFileName(name));
}

bool checkChange(const ItemChange& c, const ItemMeta* old) {
  // Content must be non-empty, while a preview may be zero bytes. Both are capped at
  // kWorkshopMaxContent (16 MiB), so the sizes fit the uint32_t fields.
  if (c.fileName.has_value() != c.content.has_value() || c.previewName.has_value() != c.preview.has_value())
    return false;
  if (c.fileName && (!acceptableName(*c.fileName, old ? &old->fileName : nullptr) || c.content->empty() ||
                     c.content->size() > kWorkshopMaxContent))
    return false;
  if (c.previewName && (!acceptableName(*c.previewName, old ? &old->previewName : nullptr) ||
                        c.preview->size() > kWorkshopMaxContent))
    return false;
  if (c.title && c.title->size() > kWorkshopMaxTitle) return false;
  if (c.description && c.description->size() > kWorkshopMaxDescription) return false;
  return true;
}

RTime32 now() { return RTime32(std::time(nullptr)); }
}  // namespace

WorkshopStore::WorkshopStore(const std::string& root) : folder_(root + "/workshop") {}

std::string WorkshopStore::itemFolder(PublishedFileId_t id) const {
  return folder_ + "/items/" + std::to_string(id);
}

bool WorkshopStore::writeItem(const ItemMeta& meta, const ItemChange& change, const ItemMeta* old) {
  std::string folder = itemFolder(meta.id);
  std::string rev = std::to_string(meta.revision);
  if (!makeFolders(folder, 0755)) return false;
  // Content and preview of the new revision first, the description last: readers never see a
  // description that points at files not yet written.
  std::string content, preview;
  // Unchanged content is copied from the old revision into the new revision's own file. An old
  // file that is missing or of the wrong size fails the change.
  if (change.content) {
    content = *change.content;
  } else if (old && !readContent(*old, content)) {
    return false;
  }
  if (change.preview) {
    preview = *change.preview;
  } else if (old && !old->previewName.empty() && !readPreview(*old, preview)) {
    return false;
  }
  if (!writeFileAtomic(folder + "/content-" + rev, content)) return false;
  if (!meta.previewName.empty() && !writeFileAtomic(folder + "/preview-" + rev, preview)) return false;
  if (!writeFileAtomic(folder + "/meta", writeItemMeta(meta))) return false;
  if (old) {
    // This runs only after the new description is in place. The new revision number always differs
    // from the old one, so these calls never remove the files just written.
    removeFile(folder + "/content-" + std::to_string(old->revision));
    removeFile(folder + "/preview-" + std::to_string(old->revision));
  }
  return true;
}

EResult WorkshopStore::publish(CSteamID owner, AppId_t app, const ItemChange& item, const std::string& tags,
                               ItemMeta& out, LockWait wait) {
  out = ItemMeta();
  lockProblem_.clear();
  if (!owner.IsValid() || !item.fileName || !item.title || !item.description || !checkChange(item, nullptr) ||
      tags.size() > kWorkshopMaxTags)
    return k_EResultInvalidParam;
  // The lock file lies in this folder, so the folder must exist before the lock is taken.
  if (!makeFolders(folder_, 0755)) return k_EResultIOFailure;
  StoreLock lock(folder_, wait, lockProblem_);
  if (!lock.held()) return lock.failure();
  if (!makeFolders(folder_ + "/items", 0755)) return k_EResultIOFailure;
  std::string text;
  uint64_t next = 1;
  // next-id is a hint, and folders that exist are skipped. Example: next-id holds 5, items/5
  // exists and items/6 does not, so the item gets 6 and next-id becomes 7. A missing or zero value
  // counts as 1.
  if (readWholeFile(folder_ + "/next-id", text, 64)) next = std::strtoull(text.c_str(), nullptr, 10);
  if (next == 0) next = 1;
  while (next <= kWorkshopMaxId && fileExists(itemFolder(next))) next++;
  if (next > kWorkshopMaxId) return k_EResultLimitExceeded;
  ItemMeta m;
  m.id = next;
  m.app = app;
  m.owner = owner.ConvertToUint64();
  m.title = *item.title;
  m.description = *item.description;
  m.tags = tags;
  m.fileName = *item.fileName;
  m.size = uint32_t(item.content->size());
  if (item.previewName) {
    m.previewName = *item.previewName;
    m.previewSize = uint32_t(item.preview->size());
  }
  m.created = m.updated = now();
  m.revision = 1;
  if (!writeFileAtomic(folder_ + "/next-id", std::to_string(next + 1)) || !writeItem(m, item, nullptr))
    return k_EResultIOFailure;
  out = m;
  return k_EResultOK;
}

EResult WorkshopStore::update(CSteamID who, PublishedFileId_t id, const ItemChange& change, ItemMeta& out,
                              LockWait wait) {
  out = ItemMeta();
  lockProblem_.clear();
  StoreLock lock(folder_, wait, lockProblem_);
  if (!lock.held()) return lock.failure();
  ItemMeta old;
  // Answers in this order: FileNotFound, then AccessDenied for another owner, then InvalidParam.
  if (!load(id, old)) return k_EResultFileNotFound;
  if (old.owner != who.ConvertToUint64()) return k_EResultAccessDenied;
  if (!checkChange(change, &old)) return k_EResultInvalidParam;
  ItemMeta m = old;
  if (change.fileName) {
    m.fileName = *change.fileName;
    m.size = uint32_t(change.content->size());
  }
  if (change.previewName) {
    m.previewName = *change.previewName;
    m.previewSize = uint32_t(change.preview->size());
  }
  if (change.title) m.title = *change.title;
  if (change.description) m.description = *change.description;
  // Example: old.updated 1000 with the clock at 1000 gives 1001.
  m.updated = std::max(now(), RTime32(old.updated + 1));
  m.revision = old.revision + 1;
  // Revisions stay within the range readItemMeta accepts.
  if (m.revision > 0x7fffffffu || !writeItem(m, change, &old)) return k_EResultIOFailure;
  out = m;
  return k_EResultOK;
}

bool WorkshopStore::load(PublishedFileId_t id, ItemMeta& meta) const {
  std::string text;
  if (id == 0 || id > kWorkshopMaxId) return false;
  // The stored id must match the folder's id, so a description copied into another item's folder
  // is refused.
  return readWholeFile(itemFolder(id) + "/meta", text, 64 * 1024) && readItemMeta(text, meta) && meta.id == id;
}

bool WorkshopStore::readContent(const ItemMeta& meta, std::string& content) const {
  return readWholeFile(itemFolder(meta.id) + "/content-" + std::to_string(meta.revision), content,
                       kWorkshopMaxContent) &&
         content.size() == meta.size;
}

bool WorkshopStore::readPreview(const ItemMeta& meta, std::string& preview) const {
  return !meta.previewName.empty() &&
         readWholeFile(itemFolder(meta.id) + "/preview-" + std::to_string(meta.revision), preview,
                       kWorkshopMaxContent) &&
         preview.size() == meta.previewSize;
}

std::vector<ItemMeta> WorkshopStore::items(AppId_t app) const {
  std::vector<ItemMeta> all;
  for (const std::string& name : listFolder(folder_ + "/items")) {
    ItemMeta m;
    char* end = nullptr;
    // Only all-digit names are tried, and load refuses 0 and ids past kWorkshopMaxId. Sorting
    // fixes an order that the listing does not.
    unsigned long long id = std::strtoull(name.c_str(), &end, 10);
    if (end && !*end && load(id, m) && m.app == app) all.push_back(m);
  }
  std::sort(all.begin(), all.end(), [](const ItemMeta& a, const ItemMeta& b) { return a.id < b.id; });
  return all;
}

std::string WorkshopStore::subscriptionPath(const Profile& user, AppId_t app) const {
  return user.folder + "/subscriptions/" + std::to_string(app);
}

WorkshopStore::Subscriptions WorkshopStore::readSubscriptions(const Profile& user, AppId_t app) const {
  Subscriptions list;
  std::string text;
  std::string path = subscriptionPath(user, app);
  // A missing list reads as empty. One that exists but cannot be read is marked unreadable, so
  // that subscribe and unsubscribe refuse to overwrite it.
  if (!readWholeFile(path, text, 1 << 20)) {
    list.unreadable = fileExists(path);
    return list;
  }
  size_t number = 0;
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    // Counted from 1, blank lines included, so the numbers match the file as read.
    number++;
    if (line.empty()) continue;
    char* stop = nullptr;
    unsigned long long id = std::strtoull(line.c_str(), &stop, 10);
    // A valid line has 1 to 10 digits, no leading zero and a value of at most kWorkshopMaxId: "42"
    // is kept, while "042", "+42" and "42 " are damaged. A repeated id is kept once.
    if (line[0] >= '1' && line[0] <= '9' && line.size() <= 10 && stop && !*stop && id <= kWorkshopMaxId) {
      if (std::find(list.ids.begin(), list.ids.end(), id) == list.ids.end()) list.ids.push_back(id);
    } else {
      list.damagedLines.push_back(line);
      list.damagedLineNumbers.push_back(number);
    }
  }
  return list;
}

std::vector<PublishedFileId_t> WorkshopStore::subscriptions(const Profile& user, AppId_t app, bool* readable) const {
  Subscriptions list = readSubscriptions(user, app);
  // Any damaged line clears readable, though the valid ids are still returned.
  if (readable) *readable = !list.unreadable && list.damagedLines.empty();
  return list.ids;
}

EResult WorkshopStore::writeSubscriptions(const Profile& user, AppId_t app, const Subscriptions& list) {
  std::string text;
  // Damaged lines follow the ids, so a rewrite moves them to the end and drops blank lines and
  // repeats.
  for (PublishedFileId_t i : list.ids) text += std::to_string(i) + "\n";
  for (const std::string& line : list.damagedLines) text += line + "\n";
  // The folder is made with the first list, under the store's lock: a change not made leaves nothing.
  return makeFolders(user.folder + "/subscriptions", 0700) && writeFileAtomic(subscriptionPath(user, app), text)
             ? k_EResultOK
             : k_EResultIOFailure;
}

EResult WorkshopStore::subscribe(const Profile& user, AppId_t app, PublishedFileId_t id) {
  lockProblem_.clear();
  if (!makeFolders(folder_, 0755)) return k_EResultIOFailure;
  StoreLock lock(folder_, LockWait::patiently, lockProblem_);
  if (!lock.held()) return lock.failure();
  ItemMeta m;
  // Only an existing item of the same app can be subscribed to. An id already listed answers OK
  // without a write.
  if (!load(id, m) || m.app != app) return k_EResultFileNotFound;
  Subscriptions list = readSubscriptions(user, app);
  if (list.unreadable) return k_EResultIOFailure;
  if (std::find(list.ids.begin(), list.ids.end(), id) != list.ids.end()) return k_EResultOK;
  list.ids.push_back(id);
  return writeSubscriptions(user, app, list);
}

EResult WorkshopStore::unsubscribe(const Profile& user, AppId_t app, PublishedFileId_t id) {
  lockProblem_.clear();
  if (!makeFolders(folder_, 0755)) return k_EResultIOFailure;
  StoreLock lock(folder_, LockWait::patiently, lockProblem_);
  if (!lock.held()) return lock.failure();
  Subscriptions list = readSubscriptions(user, app);
  if (list.unreadable) return k_EResultIOFailure;
  // The item is not loaded here, so an id whose item is gone can still be removed.
  auto it = std::find(list.ids.begin(), list.ids.end(), id);
  if (it == list.ids.end()) return k_EResultFileNotFound;
  list.ids.erase(it);
  return writeSubscriptions(user, app, list);
}

}  // namespace steamlocal
