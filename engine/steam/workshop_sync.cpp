// The Workshop synchronisation of tv_workshop: subscribed items are queried page by page and
// new or changed ones are downloaded into the cloud folder, once per run.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "engine/files/file.h"
#include "engine/files/pack.h"
#include "engine/memory/memory.h"
#include "engine/steam/gaming.h"

namespace {
// A page that returns exactly this many results makes onQueryCompleted ask for the next page;
// fewer ends the query phase.
constexpr uint32_t kPageSize = 50;
// Layout: tag "STRW", an int 0, the count, then count names of kWorkshopNameSize bytes each, then
// count stamps.
const char kItemListName[] = "workshopItems.bin";
}  // namespace

// Name slots are reused across runs (takeResult frees a slot before refilling it), so only the
// destructor releases the last ones.
tv_workshop::~tv_workshop() {
  for (char*& name : resultNames) {
    memFree(name);
    name = nullptr;
  }
}

bool tv_workshop::isPlainItemName(const char* name) {
  if (!name) return false;
  // strnlen is bounded, so a name without a terminator inside 128 bytes is rejected without
  // reading past it. Example: "maps/a" fails on '/', "a:b" on ':'.
  size_t length = strnlen(name, kWorkshopNameSize);
  if (length == 0 || length >= size_t(kWorkshopNameSize)) return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  for (size_t i = 0; i < length; i++) {
    unsigned char c = (unsigned char)name[i];
    if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

void tv_gaming::startWorkshopSync(const char* cloudFolder) { workshop.start(cloudFolder); }

// Sync states: 1 query to send, 2 waiting for a page, 3 check the next item, 4 waiting for a
// download, 5 item done, 6 finished. Only 6 is reset to 0 after it is read.
int tv_gaming::getSyncStatus() {
  int state = workshop.syncState;
  if (state == 6) workshop.syncState = 0;
  return state;
}

int tv_gaming::countWorkshopItems(const char* suffix) {
  // A null suffix counts every result.
  if (!suffix) return workshop.resultCount;
  int count = 0;
  for (int i = 0; i < workshop.resultCount; i++)
    if (nameEndsWith(workshop.resultNames[i], suffix)) count++;
  return count;
}

// Returns the n-th (from 0) result ending in suffix. Example: names a.map, b.txt, c.map with
// ".map" and n = 1 give c.map. Unlike the count, a null suffix gives nullptr.
const char* tv_gaming::getWorkshopItem(int n, const char* suffix) {
  if (n < 0 || n >= workshop.resultCount || !suffix) return nullptr;
  for (int i = 0; i < workshop.resultCount; i++) {
    if (!nameEndsWith(workshop.resultNames[i], suffix)) continue;
    if (n-- == 0) return workshop.resultNames[i];
  }
  return nullptr;
}

// Nothing is sent here: with state 1 the next step() sends the query for page 1. Old result names
// stay allocated until their slots are reused.
void tv_workshop::start(const char* cloudFolder) {
  folder = cloudFolder;
  resultCount = 0;
  syncFailed = 0;
  syncState = 1;
  loadItemList();
  page = 1;
}

void tv_workshop::loadItemList() {
  // Records are cleared first, so a missing or unreadable list leaves none and every item is
  // downloaded again.
  storedCount = 0;
  std::memset(storedNames, 0, sizeof storedNames);
  std::memset(storedStamps, 0, sizeof storedStamps);
  std::memset(seen, 0, sizeof seen);
  tv_file file;
  if (!owner || !owner->cloudRead(kItemListName, &file)) return;
  int count = 0;
  // The whole list must be there: a short file leaves the records empty.
  if (file.checkTag("STRW")) {
    file.readInt();
    count = file.readInt();
    // Needs the 12-byte header plus 132 bytes per record: count 2 needs 276 bytes.
    if (count < 1 || count > kWorkshopMaxResults || file.size() < 12 + count * (kWorkshopNameSize + 4)) count = 0;
  }
  for (int i = 0; i < count; i++) {
    file.read(storedNames[i], kWorkshopNameSize);
    storedNames[i][kWorkshopNameSize - 1] = 0;
  }
  for (int i = 0; i < count; i++) storedStamps[i] = uint32_t(file.readInt());
  storedCount = count;
  file.close();
}

// States 2 and 4 wait for a call result, so step() does nothing in them; state 5 moves to the next
// item or ends the run.
void tv_workshop::step() {
  switch (syncState) {
    case 1:
      querySubscribed();
      break;
    case 3:
      checkItem();
      break;
    case 5:
      itemIndex++;
      if (itemIndex < resultCount) {
        syncState = 3;
      } else {
        syncState = 6;
        finishSync();
      }
      break;
    default:
      break;
  }
}

void tv_workshop::failSync() {
  // The menus wait for the end of the run; they get it, but nothing is pruned or saved.
  queryCompleted.Cancel();
  syncFailed = 1;
  syncState = 6;
}

void tv_workshop::querySubscribed() {
  ISteamUGC* ugc = SteamUGC();
  ISteamUser* user = SteamUser();
  if (!ugc || !user) {
    failSync();
    return;
  }
  // Set before the request goes out, so later step() calls do not send a second query while this
  // one is pending.
  syncState = 2;
  UGCQueryHandle_t query = ugc->CreateQueryUserUGCRequest(
      user->GetSteamID().GetAccountID(), k_EUserUGCList_Subscribed, k_EUGCMatchingUGCType_Items,
      k_EUserUGCListSortOrder_VoteScoreDesc, k_lumaAppId, k_lumaAppId, uint32_t(page));
  SteamAPICall_t call = ugc->SendQueryUGCRequest(query);
  if (call == k_uAPICallInvalid) {
    ugc->ReleaseQueryUGCRequest(query);
    failSync();
    return;
  }
  queryCompleted.Set(call, this, &tv_workshop::onQueryCompleted);
}

void tv_workshop::takeResult(const SteamUGCDetails_t& item) {
  char name[kWorkshopNameSize];
  // A name of 128 characters or more is skipped rather than cut.
  if (strnlen(item.m_pchFileName, sizeof item.m_pchFileName) >= sizeof name) return;
  std::memcpy(name, item.m_pchFileName, std::strlen(item.m_pchFileName) + 1);
  // Items of no size or larger than kWorkshopMaxItemBytes are skipped.
  if (!isPlainItemName(name) || item.m_nFileSize <= 0 || item.m_nFileSize > kWorkshopMaxItemBytes) return;
  // Two items of the same name would overwrite each other's cloud file (cloud names match without
  // letter case): later ones keep their own file under the name prefixed with their id.
  for (int i = 0; i < resultCount; i++) {
    if (strcasecmp(resultNames[i], name) != 0) continue;
    char qualified[kWorkshopNameSize * 2];
    // Example: a second "Level.map" with id 12345 becomes "12345-Level.map". If the prefixed name
    // is too long or also taken, the item is dropped.
    std::snprintf(qualified, sizeof qualified, "%llu-%s", (unsigned long long)item.m_nPublishedFileId, name);
    if (!isPlainItemName(qualified)) return;
    std::memcpy(name, qualified, std::strlen(qualified) + 1);
    for (int j = 0; j < resultCount; j++)
      if (strcasecmp(resultNames[j], name) == 0) return;
    break;
  }
  // Frees the name left in this slot by an earlier run.
  memFree(resultNames[resultCount]);
  size_t length = std::strlen(name) + 1;
  resultNames[resultCount] = static_cast<char*>(memAlloc(int(length), "nombre mapa workwhop", 0));
  std::memcpy(resultNames[resultCount], name, length);
  resultIds[resultCount] = item.m_nPublishedFileId;
  resultTimes[resultCount] = item.m_rtimeUpdated;
  resultCount++;
}

void tv_workshop::onQueryCompleted(SteamUGCQueryCompleted_t* result, bool) {
  ISteamUGC* ugc = SteamUGC();
  if (!ugc || result->m_eResult != k_EResultOK) {
    if (ugc) ugc->ReleaseQueryUGCRequest(result->m_handle);
    failSync();
    return;
  }
  // Results past kWorkshopMaxResults are skipped, but the page is still read through and its
  // handle released.
  for (uint32_t i = 0; i < result->m_unNumResultsReturned; i++) {
    if (!ugc->GetQueryUGCResult(result->m_handle, i, &details)) continue;
    if (details.m_pchFileName[0] == 0 || resultCount >= kWorkshopMaxResults) continue;
    takeResult(details);
  }
  ugc->ReleaseQueryUGCRequest(result->m_handle);
  // A full last page leads to one more query, which returns no results and ends the phase.
  if (result->m_unNumResultsReturned == kPageSize) {
    page++;
    querySubscribed();
  } else {
    syncState = 3;
    itemIndex = 0;
  }
}

void tv_workshop::checkItem() {
  if (itemIndex >= resultCount) {
    syncState = 6;
    finishSync();
    return;
  }
  currentStamp = resultTimes[itemIndex];
  const char* name = resultNames[itemIndex];
  // Stored names match exactly, with letter case. Marking an item seen keeps its record through
  // finishSync, and an equal stamp means it is unchanged and skipped.
  for (int i = 0; i < storedCount; i++) {
    if (std::strcmp(storedNames[i], name) != 0) continue;
    seen[i] = 1;
    if (storedStamps[i] == currentStamp) {
      syncState = 5;
      return;
    }
  }
  ISteamRemoteStorage* storage = SteamRemoteStorage();
  if (!storage) {
    // Without storage the item is skipped and not recorded, so the next run tries it again.
    syncState = 5;
    return;
  }
  syncState = 4;
  detailsReceived.Set(storage->GetPublishedFileDetails(resultIds[itemIndex], 0), this, &tv_workshop::onDetails);
}

void tv_workshop::onDetails(RemoteStorageGetPublishedFileDetailsResult_t* result, bool) {
  ISteamRemoteStorage* storage = SteamRemoteStorage();
  if (!storage || result->m_eResult != k_EResultOK) {
    // A failed details lookup skips the item; its record, if any, keeps its old stamp.
    syncState = 5;
    return;
  }
  ugcDownloaded.Set(storage->UGCDownload(result->m_hFile, 0), this, &tv_workshop::onUgcDownloaded);
}

void tv_workshop::onUgcDownloaded(RemoteStorageDownloadUGCResult_t* result, bool) {
  ISteamRemoteStorage* storage = SteamRemoteStorage();
  // Set first so every early return below still moves on to the next item.
  syncState = 5;
  if (!storage || result->m_eResult != k_EResultOK || itemIndex >= resultCount) return;
  int size = result->m_nSizeInBytes;
  if (size <= 0 || size > kWorkshopMaxItemBytes) return;
  void* block = memAlloc(size, "workshop map", 1);
  if (storage->UGCRead(result->m_hFile, block, size, 0, k_EUGCRead_Close) != size) {
    memFree(block);
    return;
  }
  // Packed content that does not unpack would fail every later read: not taken.
  if (isPackedBlock(block, size)) {
    int probeSize = size;
    void* probe = memAlloc(size, "workshop map", 0);
    std::memcpy(probe, block, size_t(size));
    probe = tv_file::unencrypt(probe, &probeSize);
    if (!probe) {
      memFree(block);
      return;
    }
    memFree(probe);
  }
  // The name is the one checked when the query came back, never the download's own.
  const char* name = resultNames[itemIndex];
  char cloudName[512];
  // Example: folder "maps" and item "a.map" give "maps\a.map"; a null folder gives "\a.map".
  std::snprintf(cloudName, sizeof cloudName, "%s\\%s", folder ? folder : "", name);
  bool stored = owner && owner->cloudWrite(cloudName, block, size, 0);
  memFree(block);
  if (!stored) return;  // not recorded, so the next run tries again
  // An existing record gets the new stamp; otherwise one is appended. Once kWorkshopMaxResults
  // records exist, the file is written but not recorded.
  for (int i = 0; i < storedCount; i++) {
    if (std::strcmp(storedNames[i], name) == 0) {
      storedStamps[i] = currentStamp;
      seen[i] = 1;
      return;
    }
  }
  if (storedCount < kWorkshopMaxResults) {
    std::strncpy(storedNames[storedCount], name, kWorkshopNameSize - 1);
    storedNames[storedCount][kWorkshopNameSize - 1] = 0;
    storedStamps[storedCount] = currentStamp;
    seen[storedCount] = 1;
    storedCount++;
  }
}

void tv_workshop::finishSync() {
  // A failed run keeps the records as loaded: nothing is pruned or saved.
  if (syncFailed) return;
  // Unseen records are removed by moving the last record into their slot without advancing i, so
  // the moved one is checked too. Example: A seen, B unseen, C seen become A, C.
  for (int i = 0; i < storedCount;) {
    if (seen[i]) {
      i++;
      continue;
    }
    storedCount--;
    std::memcpy(storedNames[i], storedNames[storedCount], kWorkshopNameSize);
    storedStamps[i] = storedStamps[storedCount];
    seen[i] = seen[storedCount];
  }
  tv_file file;
  // The largest list is 12 + 256 × 132 = 33804 bytes, which fits this buffer.
  file.openForWrite(memAlloc(65536, "buffer para salvar partida", 1), 65536);
  file.owns = 1;
  file.writeTag("STRW");
  file.writeInt(0);
  file.writeInt(storedCount);
  for (int i = 0; i < storedCount; i++) file.write(storedNames[i], kWorkshopNameSize);
  for (int i = 0; i < storedCount; i++) file.writeInt(int32_t(storedStamps[i]));
  int size = file.size();
  if (owner) owner->cloudWrite(kItemListName, file.start, size, 0);
  file.close();
}
