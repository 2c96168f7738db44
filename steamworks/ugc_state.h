// The client's Workshop work in progress: open update requests, publishes and updates on their way
// to the store, downloaded content waiting to be read, and UGC queries with their pages.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "steamworks/steam_results.h"
#include "steamworks/workshop_changes.h"
#include "steamworks/workshop_store.h"

namespace steamlocal {

struct PendingUpdate {
  PublishedFileId_t id = 0;
  ItemChange change;
  std::string fileCloudName, previewCloudName;  // read from the cloud at commit time
};

struct UgcQuery {
  AccountID_t account = 0;
  EUserUGCList list = k_EUserUGCList_Subscribed;
  AppId_t consumerApp = 0;
  uint32_t page = 1;
  bool sent = false;
  std::vector<SteamUGCDetails_t> results;
};

class UgcState {
 public:
  UgcState(const std::string& root, ClientWriter& writer) : changes(root, writer) {}
  std::map<PublishedFileUpdateHandle_t, PendingUpdate> updates;
  WorkshopChanges changes;
  std::map<UGCHandle_t, std::string> downloads;
  std::map<UGCQueryHandle_t, UgcQuery> queries;
  uint64_t nextHandle = 1;
};

constexpr uint32_t kUgcPageSize = 50;

}  // namespace steamlocal
