// The publishing half of tv_workshop: one upload at a time — share the cloud file, then publish a
// new item, commit an update, or commit a new preview picture.
#include <cstring>
#include <strings.h>

#include "engine/steam/gaming.h"

namespace {
// Only ids in 1 .. kWorkshopMaxPublishedId are passed on, so the 64-bit id equals the stored one.
PublishedFileId_t fullId(int32_t id) { return PublishedFileId_t(int64_t(id)); }
}  // namespace

// Returns 1 once the cloud share request is sent and 0 when it is refused or fails at once; the
// outcome of the chain is read later through getUploadStatus.
int tv_gaming::publishWorkshopItem(const char* file, const char* title, const char* description, int32_t publishedId,
                                   const char* tag) {
  return workshop.beginPublish(file, title, description, publishedId, tag);
}

int tv_gaming::uploadPreview(const char* previewName, const char* shareName, int32_t publishedId) {
  return workshop.beginPreview(previewName, shareName, publishedId);
}

// States: 1 publish or update running, 2 publish failed, 3 published, 4 update failed, 5 update
// committed, 6 preview running, 7 preview failed, 8 preview committed. Reading a final state
// resets it to 0, so each result is reported once, and only after that can a new upload begin.
int tv_gaming::getUploadStatus() {
  int state = workshop.uploadState;
  if (state != 1 && state != 6) workshop.uploadState = 0;
  return state;
}

// After state 3 this is the newly published item's id; otherwise it is the id last passed in.
int32_t tv_gaming::getPublishedId() { return workshop.publishedId; }

int tv_workshop::beginPublish(const char* file, const char* itemTitle, const char* itemDescription, int32_t id,
                              const char* itemTag) {
  // One upload at a time: any nonzero state refuses, including a final state nobody has read yet.
  if (uploadState != 0) return 0;
  if (!file || !itemTitle || !itemDescription) return 0;
  uploadState = 1;
  title = itemTitle;
  description = itemDescription;
  publishedId = id;
  tag = itemTag;
  // The file name is copied, but title, description and tag are kept as pointers that onFileShared
  // reads later, so they must stay valid until the chain ends.
  std::strncpy(uploadFile, file, sizeof uploadFile - 1);
  uploadFile[sizeof uploadFile - 1] = 0;
  ISteamRemoteStorage* storage = SteamRemoteStorage();
  // A negative stored id names no item of ours (a damaged file): the update fails at once.
  if (!storage || publishedId < 0) {
    // Id 0 means a new item, so the failure is reported as a failed publish (2); any other id as a
    // failed update (4).
    uploadState = publishedId == 0 ? 2 : 4;
    return 0;
  }
  fileShared.Set(storage->FileShare(uploadFile), this, &tv_workshop::onFileShared);
  return 1;
}

void tv_workshop::onFileShared(RemoteStorageFileShareResult_t*, bool) {
  ISteamRemoteStorage* storage = SteamRemoteStorage();
  if (!storage) {
    uploadState = publishedId == 0 ? 2 : 4;
    return;
  }
  // A nonzero id updates the existing item: file, title and description go on one update handle
  // before a single commit. The tag is not changed by an update.
  if (publishedId != 0) {
    PublishedFileUpdateHandle_t h = storage->CreatePublishedFileUpdateRequest(fullId(publishedId));
    if (!storage->UpdatePublishedFileFile(h, uploadFile) || !storage->UpdatePublishedFileTitle(h, title) ||
        !storage->UpdatePublishedFileDescription(h, description)) {
      uploadState = 4;
      return;
    }
    updateCommitted.Set(storage->CommitPublishedFileUpdate(h), this, &tv_workshop::onUpdateCommitted);
    return;
  }
  // The tag list holds at most the one tag; a null tag gives an empty list.
  const char* tags[1] = {tag};
  SteamParamStringArray_t tagList{tags, tag ? 1 : 0};
  published.Set(storage->PublishWorkshopFile(uploadFile, nullptr, k_lumaAppId, title, description,
                                             k_ERemoteStoragePublishedFileVisibilityPublic, &tagList,
                                             k_EWorkshopFileTypeCommunity),
                this, &tv_workshop::onPublished);
}

void tv_workshop::onPublished(RemoteStoragePublishFileResult_t* result, bool) {
  // An id that the item's file could not keep as it is counts as a failed publish.
  const PublishedFileId_t id = result->m_nPublishedFileId;
  // Example: an id of 0x80000000 is above kWorkshopMaxPublishedId and ends in state 2, even though
  // the store accepted the item.
  if (result->m_eResult == k_EResultOK && id >= 1 && id <= kWorkshopMaxPublishedId) {
    publishedId = int32_t(id);
    uploadState = 3;
  } else {
    uploadState = 2;
  }
}

void tv_workshop::onUpdateCommitted(RemoteStorageUpdatePublishedFileResult_t* result, bool) {
  uploadState = result->m_eResult == k_EResultOK ? 5 : 4;
}

int tv_workshop::beginPreview(const char* preview, const char* shareName, int32_t id) {
  if (uploadState != 0) return 0;
  publishedId = id;
  // State 6 is set before validation, so a rejected name still ends in state 7 and getUploadStatus
  // reports it once.
  uploadState = 6;
  size_t length = preview ? std::strlen(preview) : 0;
  // At least one character must come before the four-character extension: "a.png" passes, ".png"
  // does not.
  if (length < 5) {
    uploadState = 7;
    return 0;
  }
  const char* ending = preview + length - 4;
  // The extension is compared without letter case, so "SHOT.JPG" is accepted.
  if (strcasecmp(ending, ".png") != 0 && strcasecmp(ending, ".jpg") != 0) {
    uploadState = 7;
    return 0;
  }
  previewName = preview;
  ISteamRemoteStorage* storage = SteamRemoteStorage();
  // shareName is the file shared to the cloud, while previewName is the name given to the update
  // in onPreviewShared.
  if (!storage || !shareName || publishedId < 0) {
    uploadState = 7;
    return 0;
  }
  previewShared.Set(storage->FileShare(shareName), this, &tv_workshop::onPreviewShared);
  return 1;
}

void tv_workshop::onPreviewShared(RemoteStorageFileShareResult_t*, bool) {
  ISteamRemoteStorage* storage = SteamRemoteStorage();
  if (!storage) {
    uploadState = 7;
    return;
  }
  PublishedFileUpdateHandle_t h = storage->CreatePublishedFileUpdateRequest(fullId(publishedId));
  if (!storage->UpdatePublishedFilePreviewFile(h, previewName)) {
    uploadState = 7;
    return;
  }
  previewCommitted.Set(storage->CommitPublishedFileUpdate(h), this, &tv_workshop::onPreviewCommitted);
}

void tv_workshop::onPreviewCommitted(RemoteStorageUpdatePublishedFileResult_t* result, bool) {
  uploadState = result->m_eResult == k_EResultOK ? 8 : 7;
}
