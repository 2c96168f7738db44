/*
 * Moves Workshop publishes and updates from the game's thread onto the client writer's workshop
 * queue, and answers each one back on the game's thread. ask counts the change as unanswered and
 * returns its call id at once. makeOnce runs on the writer and tries the store without waiting for
 * its lock. While the store is busy, it sets storeHeld_ once and asks to be tried again in 100 ms.
 * Otherwise it posts the call result, and answer's closure lowers the unanswered count and clears
 * the flag.
 */
#include "steamworks/workshop_changes.h"

#include "steamworks/dispatch.h"
#include "steamworks/steam_results.h"

namespace steamlocal {

namespace {
// A store held by another program is tried again this often: soon after it is free, without a
// lock attempt at every frame.
constexpr std::chrono::milliseconds kRetryWhileHeld{100};

// The published file id is filled in only on success, so a failed answer carries id 0 from
// value-initialization.
template <class Answer>
Answer answerOf(EResult result, const ItemMeta& meta) {
  Answer record{};
  record.m_eResult = result;
  if (result == k_EResultOK) record.m_nPublishedFileId = meta.id;
  return record;
}
}  // namespace

SteamAPICall_t WorkshopChanges::publish(CSteamID owner, AppId_t app, ItemChange item, std::string tags) {
  // A publish carries the app and tags with id 0; an update carries the id with app 0 and no tags.
  return ask({newCall(), false, owner, app, 0, std::move(item), std::move(tags)});
}

SteamAPICall_t WorkshopChanges::update(CSteamID who, PublishedFileId_t id, ItemChange change) {
  return ask({newCall(), true, who, 0, id, std::move(change), std::string()});
}

SteamAPICall_t WorkshopChanges::ask(Change change) {
  const SteamAPICall_t call = change.call;
  unanswered_++;
  writer_.add(ClientWriter::workshopQueue, [this, change = std::move(change)] { return makeOnce(change); });
  return call;
}

ClientWriter::Tried WorkshopChanges::makeOnce(const Change& change) {
  ItemMeta meta;
  const EResult result = change.isUpdate
                             ? store_.update(change.who, change.id, change.item, meta, LockWait::never)
                             : store_.publish(change.who, change.app, change.item, change.tags, meta, LockWait::never);
  if (result == k_EResultBusy) {
    // storeHeldTold_ lets the game-thread flag be posted once per busy spell rather than at every
    // 100 ms retry; it is reset as soon as the store gives an answer.
    if (!storeHeldTold_) writer_.answer([this] { storeHeld_ = true; });
    storeHeldTold_ = true;
    return ClientWriter::Tried::again(kRetryWhileHeld);
  }
  storeHeldTold_ = false;
  const SteamAPICall_t call = change.call;
  if (change.isUpdate)
    answer([call, r = answerOf<RemoteStorageUpdatePublishedFileResult_t>(result, meta)] { postCallResult(call, r); });
  else
    answer([call, r = answerOf<RemoteStoragePublishFileResult_t>(result, meta)] { postCallResult(call, r); });
  return ClientWriter::Tried::finished();
}

void WorkshopChanges::answer(std::function<void()> post) {
  writer_.answer([this, post = std::move(post)] {
    unanswered_--;
    storeHeld_ = false;
    post();
  });
}

}  // namespace steamlocal
