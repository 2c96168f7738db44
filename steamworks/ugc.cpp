// ISteamUGC: queries of a user's subscribed or published items, a page of 50 at a time.
#include <cstring>

#include "steamworks/client.h"
#include "steamworks/dispatch.h"
#include "steamworks/steam_api.h"
#include "steamworks/ugc_state.h"

using namespace steamlocal;

namespace {
// Copies text into a fixed char array, cutting it to N-1 bytes and always ending with a zero: a
// 100-byte title in char[64] keeps 63 bytes plus the terminator.
template <size_t N>
void copyText(char (&dest)[N], const std::string& text) {
  size_t n = std::min(text.size(), N - 1);
  std::memcpy(dest, text.data(), n);
  dest[n] = 0;
}

// Turns stored item metadata into the details record that query pages hold; the creator and
// consumer app are both the item's single app.
SteamUGCDetails_t detailsOf(const ItemMeta& m) {
  SteamUGCDetails_t d{};
  d.m_nPublishedFileId = m.id;
  d.m_eResult = k_EResultOK;
  d.m_nCreatorAppID = m.app;
  d.m_nConsumerAppID = m.app;
  copyText(d.m_rgchTitle, m.title);
  copyText(d.m_rgchDescription, m.description);
  d.m_ulSteamIDOwner = m.owner;
  d.m_rtimeCreated = m.created;
  d.m_rtimeUpdated = m.updated;
  copyText(d.m_rgchTags, m.tags);
  d.m_hFile = WorkshopStore::contentHandle(m);
  // An item with no preview name reports k_UGCHandleInvalid instead of a preview handle.
  d.m_hPreviewFile = m.previewName.empty() ? k_UGCHandleInvalid : WorkshopStore::previewHandle(m);
  copyText(d.m_pchFileName, m.fileName);
  d.m_nFileSize = int32_t(m.size);
  d.m_nPreviewFileSize = int32_t(m.previewSize);
  return d;
}
}  // namespace

// Only records the query under a fresh handle, and nothing is read until SendQueryUGCRequest. Page
// 0, a list other than Subscribed or Published, or no client gives k_UGCQueryHandleInvalid. The
// matching type, sort order and creator app are ignored.
UGCQueryHandle_t ISteamUGC::CreateQueryUserUGCRequest(AccountID_t account, EUserUGCList list, EUGCMatchingUGCType,
                                                      EUserUGCListSortOrder, AppId_t, AppId_t consumerApp,
                                                      uint32_t page) {
  Client* c = client();
  if (!c || page == 0 || (list != k_EUserUGCList_Subscribed && list != k_EUserUGCList_Published))
    return k_UGCQueryHandleInvalid;
  UGCQueryHandle_t h = c->ugc->nextHandle++;
  UgcQuery& q = c->ugc->queries[h];
  q.account = account;
  q.list = list;
  q.consumerApp = consumerApp;
  q.page = page;
  return h;
}

SteamAPICall_t ISteamUGC::SendQueryUGCRequest(UGCQueryHandle_t query) {
  Client* c = client();
  if (!c) return k_uAPICallInvalid;
  auto it = c->ugc->queries.find(query);
  // A query runs at most once: sending the same handle again gets k_uAPICallInvalid, so its
  // results are never appended twice.
  if (it == c->ugc->queries.end() || it->second.sent) return k_uAPICallInvalid;
  UgcQuery& q = it->second;
  q.sent = true;
  SteamUGCQueryCompleted_t answer{};
  answer.m_handle = query;
  WorkshopStore store(c->root);
  std::vector<ItemMeta> matching;
  if (q.list == k_EUserUGCList_Subscribed) {
    // A user's subscriptions are theirs alone.
    if (q.account != c->profile.account) {
      answer.m_eResult = k_EResultAccessDenied;
      return postCallResult(answer);
    }
    bool readable = true;
    std::vector<PublishedFileId_t> ids = store.subscriptions(c->profile, q.consumerApp, &readable);
    if (!readable) {
      answer.m_eResult = k_EResultIOFailure;
      return postCallResult(answer);
    }
    for (PublishedFileId_t id : ids) {
      ItemMeta m;
      // Ids whose item cannot be loaded, or that belong to another app, are skipped without error,
      // so the total can be lower than the subscription count.
      if (store.load(id, m) && m.app == q.consumerApp) matching.push_back(m);
    }
  } else {
    // For the published list, every item of the consumer app whose owner's account id equals the
    // queried account matches.
    for (const ItemMeta& m : store.items(q.consumerApp))
      if (CSteamID(m.owner).GetAccountID() == q.account) matching.push_back(m);
  }
  // Pages start at 1 (page 0 was refused at creation): page 3 starts at index 100 and keeps
  // indices 100 to 149. A page past the end returns zero results but still reports the true total.
  uint64_t first = uint64_t(q.page - 1) * kUgcPageSize;
  for (uint64_t i = first; i < matching.size() && i < first + kUgcPageSize; i++) q.results.push_back(detailsOf(matching[i]));
  answer.m_eResult = k_EResultOK;
  answer.m_unNumResultsReturned = uint32_t(q.results.size());
  answer.m_unTotalMatchingResults = uint32_t(matching.size());
  return postCallResult(answer);
}

// Reads the results that SendQueryUGCRequest stored; it fails before the send, and for an index at
// or past the page's count.
bool ISteamUGC::GetQueryUGCResult(UGCQueryHandle_t query, uint32_t index, SteamUGCDetails_t* details) {
  Client* c = client();
  if (!c || !details) return false;
  auto it = c->ugc->queries.find(query);
  if (it == c->ugc->queries.end() || index >= it->second.results.size()) return false;
  *details = it->second.results[index];
  return true;
}

// Frees the handle; a released or unknown handle returns false, and later reads of it fail.
bool ISteamUGC::ReleaseQueryUGCRequest(UGCQueryHandle_t query) {
  Client* c = client();
  return c && c->ugc->queries.erase(query) > 0;
}
