// The game's publishes and updates of Workshop items, made by the client's writer: the game's thread
// waits neither for the disk nor for the store's lock. A change keeps what it was given — the cloud
// files as they were at the call — and is made in the order the changes were asked; one that finds
// the store held by another program (a paused steamctl) is tried again once the lock is free. Its
// answer goes to the call handed out at once, when the change is on the disk. A change still waiting
// for the store when the game quits is dropped whole: nothing of it was written.
#pragma once
#include <functional>
#include <string>

#include "steamworks/client_writer.h"
#include "steamworks/workshop_store.h"

namespace steamlocal {

class WorkshopChanges {
 public:
  WorkshopChanges(const std::string& root, ClientWriter& writer) : store_(root), writer_(writer) {}
  // RemoteStoragePublishFileResult_t to the call returned.
  SteamAPICall_t publish(CSteamID owner, AppId_t app, ItemChange item, std::string tags);
  // RemoteStorageUpdatePublishedFileResult_t to the call returned.
  SteamAPICall_t update(CSteamID who, PublishedFileId_t id, ItemChange change);
  // Changes asked and not answered yet that are on their way to the disk (not waiting for the store).
  bool storing() const { return unanswered_ > 0 && !storeHeld_; }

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
  // The writer's thread: made (or refused) and answered, or to be tried again while another program
  // holds the store.
  ClientWriter::Tried makeOnce(const Change& change);
  // The writer's thread: post runs on the game's thread once the change is answered.
  void answer(std::function<void()> post);

  // Used on the writer's thread alone.
  WorkshopStore store_;
  bool storeHeldTold_ = false;
  ClientWriter& writer_;
  // The game's thread's own.
  size_t unanswered_ = 0;
  bool storeHeld_ = false;
};

}  // namespace steamlocal
