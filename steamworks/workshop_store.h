// The Workshop store shared by the users of one root: items with their content and preview
// snapshots, and each user's subscriptions.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "steamworks/profile.h"
#include "steamworks/user_lock.h"
#include "steamworks/workshop_meta.h"

namespace steamlocal {

struct ItemChange {
  std::optional<std::string> fileName, content;        // both or neither
  std::optional<std::string> previewName, preview;     // both or neither
  std::optional<std::string> title, description;
};

// Every change is made under the store's lock (workshop/lock), taken as wait allows. When it cannot
// be taken, the change is not made: k_EResultBusy when another program holds it, k_EResultIOFailure
// when it cannot be taken at all, and lockProblem() says which.
class WorkshopStore {
 public:
  explicit WorkshopStore(const std::string& root);
  EResult publish(CSteamID owner, AppId_t app, const ItemChange& item, const std::string& tags, ItemMeta& out,
                  LockWait wait = LockWait::patiently);
  // Only the owner may update; the update stamp always moves forward, even within one second.
  EResult update(CSteamID who, PublishedFileId_t id, const ItemChange& change, ItemMeta& out,
                 LockWait wait = LockWait::patiently);
  bool load(PublishedFileId_t id, ItemMeta& meta) const;
  bool readContent(const ItemMeta& meta, std::string& content) const;
  bool readPreview(const ItemMeta& meta, std::string& preview) const;
  std::vector<ItemMeta> items(AppId_t app) const;

  // A user's subscriptions file as read: the item ids, and the lines that are none (kept as they
  // are whenever the file is written again).
  struct Subscriptions {
    std::vector<PublishedFileId_t> ids;
    std::vector<std::string> damagedLines;
    std::vector<size_t> damagedLineNumbers;  // from 1
    bool unreadable = false;                 // the file is there but cannot be read at all
  };
  Subscriptions readSubscriptions(const Profile& user, AppId_t app) const;
  std::string subscriptionPath(const Profile& user, AppId_t app) const;
  // readable is cleared when the list exists but cannot be read whole.
  std::vector<PublishedFileId_t> subscriptions(const Profile& user, AppId_t app, bool* readable = nullptr) const;
  EResult subscribe(const Profile& user, AppId_t app, PublishedFileId_t id);
  EResult unsubscribe(const Profile& user, AppId_t app, PublishedFileId_t id);
  // Who holds the store's lock, or why it cannot be taken, when it stopped the last change; else empty.
  const std::string& lockProblem() const { return lockProblem_; }

  static UGCHandle_t contentHandle(const ItemMeta& meta) { return (meta.id << 32) | (uint64_t(meta.revision) << 1); }
  static UGCHandle_t previewHandle(const ItemMeta& meta) { return contentHandle(meta) | 1; }

 private:
  std::string itemFolder(PublishedFileId_t id) const;
  bool writeItem(const ItemMeta& meta, const ItemChange& change, const ItemMeta* old);
  EResult writeSubscriptions(const Profile& user, AppId_t app, const Subscriptions& list);
  std::string folder_;
  std::string lockProblem_;
};

}  // namespace steamlocal
