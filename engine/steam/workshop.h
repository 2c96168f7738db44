#pragma once

#include <cstdint>

#include "steamworks/steam_api.h"

class tv_gaming;

// tv_workshop: the Workshop half of the Steam services — the once-per-run synchronisation of the
// subscribed items into the cloud folder, and the publishing of the editor's content. Embedded in
// tv_gaming; main thread only, advanced by tv_gaming::runCallbacks and by Steam call results.
constexpr int kWorkshopMaxResults = 256;
constexpr int kWorkshopNameSize = 128;
// Items larger than this are not taken from the store.
constexpr int kWorkshopMaxItemBytes = 16 * 1024 * 1024;
// Published ids are kept as int32 in the items' own files: only 1 .. 2^31 - 1 can be kept as they
// are (the store promises no other). An id outside this is refused, never cut or sign-extended.
constexpr uint64_t kWorkshopMaxPublishedId = 0x7fffffff;

class tv_workshop {
 public:
  // Synchronisation.
  int syncState = 0;
  int itemIndex = 0;
  const char* folder = nullptr;
  char uploadFile[256] = {};
  int resultCount = 0;
  char* resultNames[kWorkshopMaxResults] = {};
  uint64_t resultIds[kWorkshopMaxResults] = {};
  uint32_t resultTimes[kWorkshopMaxResults] = {};
  int storedCount = 0;
  char storedNames[kWorkshopMaxResults][kWorkshopNameSize] = {};
  uint32_t storedStamps[kWorkshopMaxResults] = {};
  unsigned char seen[kWorkshopMaxResults] = {};
  int page = 0;
  uint32_t currentStamp = 0;

  // Publishing.
  int uploadState = 0;
  const char* title = nullptr;
  const char* description = nullptr;
  const char* tag = nullptr;
  int32_t publishedId = 0;
  const char* previewName = nullptr;

  CCallResult<tv_workshop, SteamUGCQueryCompleted_t> queryCompleted;
  CCallResult<tv_workshop, RemoteStorageGetPublishedFileDetailsResult_t> detailsReceived;
  CCallResult<tv_workshop, RemoteStorageDownloadUGCResult_t> ugcDownloaded;
  CCallResult<tv_workshop, RemoteStorageFileShareResult_t> fileShared;
  CCallResult<tv_workshop, RemoteStorageUpdatePublishedFileResult_t> updateCommitted;
  CCallResult<tv_workshop, RemoteStoragePublishFileResult_t> published;
  CCallResult<tv_workshop, RemoteStorageFileShareResult_t> previewShared;
  CCallResult<tv_workshop, RemoteStorageUpdatePublishedFileResult_t> previewCommitted;
  SteamUGCDetails_t details = {};

  tv_gaming* owner = nullptr;  // for its cloud reads and writes
  // Set when a query failed: the run still reports finished, but keeps the records as they were.
  int syncFailed = 0;

  tv_workshop() = default;
  ~tv_workshop();
  tv_workshop(const tv_workshop&) = delete;
  tv_workshop& operator=(const tv_workshop&) = delete;

  void start(const char* cloudFolder);
  void loadItemList();
  void step();
  void querySubscribed();
  void checkItem();
  void finishSync();
  void onQueryCompleted(SteamUGCQueryCompleted_t* result, bool ioFailure);
  void onDetails(RemoteStorageGetPublishedFileDetailsResult_t* result, bool ioFailure);
  void onUgcDownloaded(RemoteStorageDownloadUGCResult_t* result, bool ioFailure);

  int beginPublish(const char* file, const char* itemTitle, const char* itemDescription, int32_t id,
                   const char* itemTag);
  int beginPreview(const char* preview, const char* shareName, int32_t id);
  void onFileShared(RemoteStorageFileShareResult_t* result, bool ioFailure);
  void onPublished(RemoteStoragePublishFileResult_t* result, bool ioFailure);
  void onUpdateCommitted(RemoteStorageUpdatePublishedFileResult_t* result, bool ioFailure);
  void onPreviewShared(RemoteStorageFileShareResult_t* result, bool ioFailure);
  void onPreviewCommitted(RemoteStorageUpdatePublishedFileResult_t* result, bool ioFailure);

  // A name from the store that may become part of a cloud name: 1 to 127 characters, no folder,
  // no control character, not "." or "..".
  static bool isPlainItemName(const char* name);

 private:
  void failSync();
  void takeResult(const SteamUGCDetails_t& item);
};

// The suffix rule of the content lists: the name is longer than the suffix and its last characters
// equal the suffix's, two characters matching when equal or 32 apart (a simple letter-case fold).
bool nameEndsWith(const char* name, const char* suffix);
