// The game's publishes and updates of Workshop items. The game's thread never waits for the store's
// lock: a change that finds it held by another program (a paused steamctl) keeps what it was given —
// the cloud files as they were at the call — and is made from the callback pump once the lock is
// free, in the order the changes were asked. Its answer goes to the call handed out at once. A
// change still waiting when the game quits is dropped whole: nothing of it was written.
#pragma once
#include <chrono>
#include <deque>
#include <string>

#include "steamworks/workshop_store.h"

namespace steamlocal {

class WorkshopChanges {
 public:
  explicit WorkshopChanges(const std::string& root) : store_(root) {}
  // RemoteStoragePublishFileResult_t to the call returned.
  SteamAPICall_t publish(CSteamID owner, AppId_t app, ItemChange item, std::string tags);
  // RemoteStorageUpdatePublishedFileResult_t to the call returned.
  SteamAPICall_t update(CSteamID who, PublishedFileId_t id, ItemChange change);
  // The callback pump's turn: the changes that wait, once the store is free.
  void pump();
  size_t waiting() const { return waiting_.size(); }

 private:
  struct Change {
    SteamAPICall_t call;
    bool isUpdate;
    CSteamID who;
    AppId_t app;
    PublishedFileId_t id;
    ItemChange item;
    std::string tags;
  };
  SteamAPICall_t ask(Change change);
  // Made (or refused) and answered; false, with nothing changed, when another program holds the store.
  bool tryToMake(const Change& change);

  WorkshopStore store_;
  std::deque<Change> waiting_;
  std::chrono::steady_clock::time_point nextTry_{};
};

}  // namespace steamlocal
