// The answers of the game's stores that answer through callbacks — StoreStats and the Workshop's
// publishes and updates — as a test on the real client sees them, and how it asks for them.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "steamworks/steam_api.h"
#include "steamworks/workshop_store.h"

namespace steamtest {

// The UserStatsStored_t answers: how many succeeded and failed, and the last result.
struct StoredResults {
  int ok = 0, failed = 0;
  EResult last = k_EResultNone;
  CCallback<StoredResults, UserStatsStored_t> callback;
  StoredResults() {
    callback.Bind(this, &StoredResults::on);
    callback.Register();
  }
  ~StoredResults() { callback.Unregister(); }
  void on(UserStatsStored_t* r) {
    last = r->m_eResult;
    (r->m_eResult == k_EResultOK ? ok : failed)++;
  }
};

// The answers of the game's Workshop calls of one kind, in the order they came.
template <class P>
struct Answers {
  std::vector<P> got;
  std::vector<std::unique_ptr<CCallResult<Answers, P>>> calls;
  void on(P* answer, bool) { got.push_back(*answer); }
  void expect(SteamAPICall_t call) {
    calls.push_back(std::make_unique<CCallResult<Answers, P>>());
    calls.back()->Set(call, this, &Answers::on);
  }
};

// The editor's upload: a new item, or a new revision of one, from a file of the cloud.
inline SteamAPICall_t askPublish(const char* file, const char* title) {
  return SteamRemoteStorage()->PublishWorkshopFile(file, nullptr, k_lumaAppId, title, "made by a test",
                                                   k_ERemoteStoragePublishedFileVisibilityPublic, nullptr,
                                                   k_EWorkshopFileTypeCommunity);
}
inline SteamAPICall_t askUpdate(PublishedFileId_t id, const char* file) {
  const PublishedFileUpdateHandle_t h = SteamRemoteStorage()->CreatePublishedFileUpdateRequest(id);
  if (!SteamRemoteStorage()->UpdatePublishedFileFile(h, file)) return k_uAPICallInvalid;
  return SteamRemoteStorage()->CommitPublishedFileUpdate(h);
}

inline bool writeCloud(const char* name, const std::string& content) {
  return SteamRemoteStorage()->FileWrite(name, content.data(), int32_t(content.size()));
}

// The content of a Workshop item of the current root as the store holds it now.
inline std::string contentOf(PublishedFileId_t id) {
  steamlocal::WorkshopStore store(steamlocal::steamRoot());
  steamlocal::ItemMeta meta;
  std::string content;
  if (!store.load(id, meta) || !store.readContent(meta, content)) return "<no item " + std::to_string(id) + ">";
  return content;
}

}  // namespace steamtest
