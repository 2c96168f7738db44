#include "steamworks/workshop_changes.h"

#include "steamworks/dispatch.h"
#include "steamworks/steam_results.h"

namespace steamlocal {

namespace {
// A store held by another program is tried again this often: soon after it is free, without a lock
// attempt at every frame.
constexpr std::chrono::milliseconds kRetryWhileHeld{100};

template <class Answer>
void answer(SteamAPICall_t call, EResult result, const ItemMeta& meta) {
  Answer record{};
  record.m_eResult = result;
  if (result == k_EResultOK) record.m_nPublishedFileId = meta.id;
  postCallResult(call, record);
}
}  // namespace

SteamAPICall_t WorkshopChanges::publish(CSteamID owner, AppId_t app, ItemChange item, std::string tags) {
  return ask({newCall(), false, owner, app, 0, std::move(item), std::move(tags)});
}

SteamAPICall_t WorkshopChanges::update(CSteamID who, PublishedFileId_t id, ItemChange change) {
  return ask({newCall(), true, who, 0, id, std::move(change), std::string()});
}

SteamAPICall_t WorkshopChanges::ask(Change change) {
  const SteamAPICall_t call = change.call;
  // Behind those that wait already: the changes are made in the order asked.
  if (!waiting_.empty() || !tryToMake(change)) {
    if (waiting_.empty()) nextTry_ = std::chrono::steady_clock::now() + kRetryWhileHeld;
    waiting_.push_back(std::move(change));
  }
  return call;
}

void WorkshopChanges::pump() {
  if (waiting_.empty() || std::chrono::steady_clock::now() < nextTry_) return;
  while (!waiting_.empty() && tryToMake(waiting_.front())) waiting_.pop_front();
  nextTry_ = std::chrono::steady_clock::now() + kRetryWhileHeld;
}

bool WorkshopChanges::tryToMake(const Change& change) {
  ItemMeta meta;
  const EResult result = change.isUpdate
                             ? store_.update(change.who, change.id, change.item, meta, LockWait::never)
                             : store_.publish(change.who, change.app, change.item, change.tags, meta, LockWait::never);
  if (result == k_EResultBusy) return false;
  if (change.isUpdate)
    answer<RemoteStorageUpdatePublishedFileResult_t>(change.call, result, meta);
  else
    answer<RemoteStoragePublishFileResult_t>(change.call, result, meta);
  return true;
}

}  // namespace steamlocal
