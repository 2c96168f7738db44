// The client's interfaces. Each getter in steam_api.h answers null while the client is not running.
#pragma once
#include "steamworks/steam_results.h"

class ISteamUser {
 public:
  CSteamID GetSteamID();
};

struct FriendGameInfo_t {
  uint64_t m_gameID;
  uint32_t m_unGameIP;
  uint16_t m_usGamePort;
  uint16_t m_usQueryPort;
  CSteamID m_steamIDLobby;
};

class ISteamFriends {
 public:
  const char* GetPersonaName();
  int GetFriendCount(int friendFlags);
  CSteamID GetFriendByIndex(int index, int friendFlags);
  const char* GetFriendPersonaName(CSteamID friendId);
  // True when the friend runs a game now; the game's id is in info.
  bool GetFriendGamePlayed(CSteamID friendId, FriendGameInfo_t* info);
  bool HasFriend(CSteamID friendId, int friendFlags);
};

// StoreStats answers with UserStatsStored_t. Until the changes are stored,
// SteamAPI_UnstoredStatsReason says why, and SteamAPI_Storing tells whether they are on their way
// to the disk.
class ISteamUserStats {
 public:
  // Answered with UserStatsReceived_t once the stats file has been read. A file held by another
  // program delays that answer rather than failing it.
  bool RequestCurrentStats();
  bool GetAchievement(const char* name, bool* achieved);
  bool SetAchievement(const char* name);
  bool ClearAchievement(const char* name);
  bool StoreStats();
};

class ISteamRemoteStorage {
 public:
  bool FileWrite(const char* name, const void* data, int32_t size);
  int32_t FileRead(const char* name, void* data, int32_t size);
  bool FileExists(const char* name);
  int32_t GetFileSize(const char* name);
  bool FileDelete(const char* name);
  int32_t GetFileCount();
  // The name stays valid until the next GetFileCount.
  const char* GetFileNameAndSize(int index, int32_t* size);
  bool GetQuota(uint64_t* totalBytes, uint64_t* availableBytes);

  SteamAPICall_t FileShare(const char* name);
  // SteamAPI_Storing counts a publish, like a commit below, while it is on its way to the disk,
  // and SteamAPI_Shutdown waits for it.
  SteamAPICall_t PublishWorkshopFile(const char* file, const char* previewFile, AppId_t consumerApp,
                                     const char* title, const char* description,
                                     ERemoteStoragePublishedFileVisibility visibility,
                                     SteamParamStringArray_t* tags, EWorkshopFileType fileType);
  // An update is built in steps: create a handle for the published file, set the parts to change
  // on that handle, then commit it.
  PublishedFileUpdateHandle_t CreatePublishedFileUpdateRequest(PublishedFileId_t id);
  bool UpdatePublishedFileFile(PublishedFileUpdateHandle_t update, const char* file);
  bool UpdatePublishedFilePreviewFile(PublishedFileUpdateHandle_t update, const char* previewFile);
  bool UpdatePublishedFileTitle(PublishedFileUpdateHandle_t update, const char* title);
  bool UpdatePublishedFileDescription(PublishedFileUpdateHandle_t update, const char* description);
  SteamAPICall_t CommitPublishedFileUpdate(PublishedFileUpdateHandle_t update);
  SteamAPICall_t GetPublishedFileDetails(PublishedFileId_t id, uint32_t maxSecondsOld);
  SteamAPICall_t UGCDownload(UGCHandle_t content, uint32_t priority);
  int32_t UGCRead(UGCHandle_t content, void* data, int32_t size, uint32_t offset, EUGCReadAction action);
};

class ISteamUGC {
 public:
  UGCQueryHandle_t CreateQueryUserUGCRequest(AccountID_t account, EUserUGCList list, EUGCMatchingUGCType type,
                                             EUserUGCListSortOrder order, AppId_t creatorApp,
                                             AppId_t consumerApp, uint32_t page);
  // Sends the handle from CreateQueryUserUGCRequest. After SteamUGCQueryCompleted_t arrives, the
  // items are read by index with GetQueryUGCResult, and the handle is then released.
  SteamAPICall_t SendQueryUGCRequest(UGCQueryHandle_t query);
  bool GetQueryUGCResult(UGCQueryHandle_t query, uint32_t index, SteamUGCDetails_t* details);
  bool ReleaseQueryUGCRequest(UGCQueryHandle_t query);
};

// These calls fail while SteamAPI_FriendsOff reports a reason other than k_ESteamFriendsOn.
class ISteamNetworking {
 public:
  // channel defaults to 0 for sending, polling and reading alike, so a packet sent on another
  // channel is seen only by asking for that channel.
  bool SendP2PPacket(CSteamID remote, const void* data, uint32_t size, EP2PSend sendType, int channel = 0);
  bool IsP2PPacketAvailable(uint32_t* size, int channel = 0);
  bool ReadP2PPacket(void* dest, uint32_t destSize, uint32_t* msgSize, CSteamID* remote, int channel = 0);
  bool AcceptP2PSessionWithUser(CSteamID remote);
  bool CloseP2PSessionWithUser(CSteamID remote);
};
