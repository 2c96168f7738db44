// ISteamRemoteStorage, the Workshop half: sharing, publishing, updating and downloading items.
// Every content is snapshotted from the publisher's cloud when the call is made; publishes and
// updates are made through the client's WorkshopChanges, off the game's thread.
#include <cstring>

#include "steamworks/client.h"
#include "steamworks/cloud_names.h"
#include "steamworks/dispatch.h"
#include "steamworks/steam_api.h"
#include "steamworks/ugc_state.h"

using namespace steamlocal;

namespace {
template <size_t N>
void copyText(char (&dest)[N], const std::string& text) {
  size_t n = std::min(text.size(), N - 1);
  std::memcpy(dest, text.data(), n);
  dest[n] = 0;
}

// The plain name an item keeps: the last part of the cloud name.
bool snapshot(Client* c, const char* cloudName, std::string& plainName, std::string& content) {
  std::string canonical;
  if (!canonicalCloudName(cloudName, canonical) || !c->cloud.read(canonical.c_str(), content)) return false;
  plainName = canonical.substr(canonical.rfind('/') + 1);
  return validPlainFileName(plainName);
}

bool validText(const char* text, size_t max) { return text && strnlen(text, max + 1) <= max; }
}  // namespace

SteamAPICall_t ISteamRemoteStorage::FileShare(const char* name) {
  Client* c = client();
  if (!c) return k_uAPICallInvalid;
  RemoteStorageFileShareResult_t answer{};
  std::string canonical;
  if (!canonicalCloudName(name, canonical)) {
    answer.m_eResult = k_EResultInvalidParam;
  } else if (!c->cloud.exists(canonical.c_str())) {
    answer.m_eResult = k_EResultFileNotFound;
  } else {
    answer.m_eResult = k_EResultOK;
    answer.m_hFile = c->ugc->nextHandle++;
    copyText(answer.m_rgchFilename, canonical);
  }
  return postCallResult(answer);
}

SteamAPICall_t ISteamRemoteStorage::PublishWorkshopFile(const char* file, const char* previewFile, AppId_t consumerApp,
                                                        const char* title, const char* description,
                                                        ERemoteStoragePublishedFileVisibility,
                                                        SteamParamStringArray_t* tags, EWorkshopFileType) {
  Client* c = client();
  if (!c) return k_uAPICallInvalid;
  ItemChange item;
  std::string fileName, content, previewName, preview, tagText;
  bool ok = validText(title, kWorkshopMaxTitle) && validText(description, kWorkshopMaxDescription);
  if (ok && tags && tags->m_nNumStrings > 0) {
    for (int32_t i = 0; ok && i < tags->m_nNumStrings; i++) {
      const char* tag = tags->m_ppStrings ? tags->m_ppStrings[i] : nullptr;
      ok = validText(tag, 255) && !std::strchr(tag, ',');
      if (ok) tagText += (tagText.empty() ? "" : ",") + std::string(tag);
    }
    ok = ok && tagText.size() <= kWorkshopMaxTags;
  }
  RemoteStoragePublishFileResult_t refused{};
  if (!ok) {
    refused.m_eResult = k_EResultInvalidParam;
  } else if (!snapshot(c, file, fileName, content) ||
             (previewFile && *previewFile && !snapshot(c, previewFile, previewName, preview))) {
    refused.m_eResult = k_EResultFileNotFound;
  } else {
    item.fileName = fileName;
    item.content = std::move(content);
    if (!previewName.empty()) {
      item.previewName = previewName;
      item.preview = std::move(preview);
    }
    item.title = title;
    item.description = description;
    return c->ugc->changes.publish(c->profile.steamId(), consumerApp, std::move(item), std::move(tagText));
  }
  return postCallResult(refused);
}

PublishedFileUpdateHandle_t ISteamRemoteStorage::CreatePublishedFileUpdateRequest(PublishedFileId_t id) {
  Client* c = client();
  if (!c) return k_PublishedFileUpdateHandleInvalid;
  PublishedFileUpdateHandle_t h = c->ugc->nextHandle++;
  c->ugc->updates[h].id = id;
  return h;
}

namespace {
PendingUpdate* pending(PublishedFileUpdateHandle_t h) {
  Client* c = client();
  if (!c) return nullptr;
  auto it = c->ugc->updates.find(h);
  return it == c->ugc->updates.end() ? nullptr : &it->second;
}
}  // namespace

bool ISteamRemoteStorage::UpdatePublishedFileFile(PublishedFileUpdateHandle_t h, const char* file) {
  PendingUpdate* u = pending(h);
  std::string canonical;
  if (!u || !canonicalCloudName(file, canonical)) return false;
  u->fileCloudName = canonical;
  return true;
}

bool ISteamRemoteStorage::UpdatePublishedFilePreviewFile(PublishedFileUpdateHandle_t h, const char* previewFile) {
  PendingUpdate* u = pending(h);
  std::string canonical;
  if (!u || !canonicalCloudName(previewFile, canonical)) return false;
  u->previewCloudName = canonical;
  return true;
}

bool ISteamRemoteStorage::UpdatePublishedFileTitle(PublishedFileUpdateHandle_t h, const char* title) {
  PendingUpdate* u = pending(h);
  if (!u || !validText(title, kWorkshopMaxTitle)) return false;
  u->change.title = title;
  return true;
}

bool ISteamRemoteStorage::UpdatePublishedFileDescription(PublishedFileUpdateHandle_t h, const char* description) {
  PendingUpdate* u = pending(h);
  if (!u || !validText(description, kWorkshopMaxDescription)) return false;
  u->change.description = description;
  return true;
}

SteamAPICall_t ISteamRemoteStorage::CommitPublishedFileUpdate(PublishedFileUpdateHandle_t h) {
  Client* c = client();
  PendingUpdate* u = pending(h);
  if (!c || !u) return k_uAPICallInvalid;
  PendingUpdate work = std::move(*u);
  c->ugc->updates.erase(h);
  std::string name, bytes;
  bool found = true;
  if (!work.fileCloudName.empty()) {
    found = snapshot(c, work.fileCloudName.c_str(), name, bytes);
    work.change.fileName = name;
    work.change.content = std::move(bytes);
  }
  if (found && !work.previewCloudName.empty()) {
    found = snapshot(c, work.previewCloudName.c_str(), name, bytes);
    work.change.previewName = name;
    work.change.preview = std::move(bytes);
  }
  if (found) return c->ugc->changes.update(c->profile.steamId(), work.id, std::move(work.change));
  RemoteStorageUpdatePublishedFileResult_t refused{};
  refused.m_eResult = k_EResultFileNotFound;
  return postCallResult(refused);
}

SteamAPICall_t ISteamRemoteStorage::GetPublishedFileDetails(PublishedFileId_t id, uint32_t) {
  Client* c = client();
  if (!c) return k_uAPICallInvalid;
  RemoteStorageGetPublishedFileDetailsResult_t answer{};
  ItemMeta m;
  if (!WorkshopStore(c->root).load(id, m)) {
    answer.m_eResult = k_EResultFileNotFound;
  } else {
    answer.m_eResult = k_EResultOK;
    answer.m_nPublishedFileId = m.id;
    answer.m_nCreatorAppID = m.app;
    answer.m_nConsumerAppID = m.app;
    copyText(answer.m_rgchTitle, m.title);
    copyText(answer.m_rgchDescription, m.description);
    answer.m_hFile = WorkshopStore::contentHandle(m);
    answer.m_hPreviewFile = m.previewName.empty() ? k_UGCHandleInvalid : WorkshopStore::previewHandle(m);
    answer.m_ulSteamIDOwner = m.owner;
    answer.m_rtimeCreated = m.created;
    answer.m_rtimeUpdated = m.updated;
    copyText(answer.m_rgchTags, m.tags);
    copyText(answer.m_pchFileName, m.fileName);
    answer.m_nFileSize = int32_t(m.size);
    answer.m_nPreviewFileSize = int32_t(m.previewSize);
  }
  return postCallResult(answer);
}

SteamAPICall_t ISteamRemoteStorage::UGCDownload(UGCHandle_t content, uint32_t) {
  Client* c = client();
  if (!c) return k_uAPICallInvalid;
  RemoteStorageDownloadUGCResult_t answer{};
  ItemMeta m;
  WorkshopStore store(c->root);
  std::string bytes;
  bool isPreview = content & 1;
  bool found = content != k_UGCHandleInvalid && store.load(content >> 32, m) &&
               (content & 0xffffffffu) >> 1 == m.revision &&
               (isPreview ? store.readPreview(m, bytes) : store.readContent(m, bytes));
  if (!found) {
    answer.m_eResult = k_EResultFileNotFound;
  } else {
    answer.m_eResult = k_EResultOK;
    answer.m_hFile = content;
    answer.m_nAppID = m.app;
    answer.m_nSizeInBytes = int32_t(bytes.size());
    copyText(answer.m_pchFileName, isPreview ? m.previewName : m.fileName);
    answer.m_ulSteamIDOwner = m.owner;
    c->ugc->downloads[content] = std::move(bytes);
  }
  return postCallResult(answer);
}

int32_t ISteamRemoteStorage::UGCRead(UGCHandle_t content, void* data, int32_t size, uint32_t offset,
                                     EUGCReadAction action) {
  Client* c = client();
  if (!c || size < 0 || (size > 0 && !data)) return 0;
  auto it = c->ugc->downloads.find(content);
  if (it == c->ugc->downloads.end()) return 0;
  int32_t n = 0;
  if (offset < it->second.size()) {
    n = int32_t(std::min(size_t(size), it->second.size() - offset));
    std::memcpy(data, it->second.data() + offset, size_t(n));
  }
  if (action == k_EUGCRead_Close) c->ugc->downloads.erase(it);
  return n;
}
