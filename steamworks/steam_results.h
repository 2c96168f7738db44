// The records that callbacks and call results carry. A failed call carries its result code
// with every other field zeroed.
#pragma once
#include "steamworks/steam_types.h"

// These sizes bound the fixed char arrays below; m_bTagsTruncated marks a tag list that did not
// fit whole.
constexpr int k_cchPublishedDocumentTitleMax = 129;
constexpr int k_cchPublishedDocumentDescriptionMax = 8000;
constexpr int k_cchFilenameMax = 260;
constexpr int k_cchTagListMax = 1025;

// StatsKeeper::tryLoad fills this. On success it carries the app id, k_EResultOK and the user.
// When the lock cannot be taken at all, or nothing was loaded, it carries 0, k_EResultFail and an
// empty CSteamID.
struct UserStatsReceived_t {
  // CCallback registers under this id, and both templates store it in m_iCallback.
  static constexpr int k_iCallback = 1101;
  uint64_t m_nGameID;
  EResult m_eResult;
  CSteamID m_steamIDUser;
};

// StatsKeeper posts k_EResultOK once the changes are written, and k_EResultDiskFull when the write
// fails with ENOSPC or EDQUOT. Other failures get k_EResultIOFailure and are retried every two
// seconds. Nothing is posted while another program holds the files, and an unreadable file fails
// once until it changes.
struct UserStatsStored_t {
  static constexpr int k_iCallback = 1102;
  uint64_t m_nGameID;
  EResult m_eResult;
};

struct P2PSessionRequest_t {
  static constexpr int k_iCallback = 1202;
  CSteamID m_steamIDRemote;
};

// Why a session with a friend failed: the connection broke or could not be made.
enum EP2PSessionError : uint8_t { k_EP2PSessionErrorNone = 0, k_EP2PSessionErrorTimeout = 4 };

struct P2PSessionConnectFail_t {
  static constexpr int k_iCallback = 1203;
  CSteamID m_steamIDRemote;
  // Holds an EP2PSessionError, stored in a uint8_t.
  uint8_t m_eP2PSessionError;
};

struct RemoteStorageFileShareResult_t {
  static constexpr int k_iCallback = 1301;
  EResult m_eResult;
  UGCHandle_t m_hFile;
  char m_rgchFilename[k_cchFilenameMax];
};

struct RemoteStoragePublishFileResult_t {
  static constexpr int k_iCallback = 1302;
  EResult m_eResult;
  PublishedFileId_t m_nPublishedFileId;
  bool m_bUserNeedsToAcceptWorkshopLegalAgreement;
};

struct RemoteStorageUpdatePublishedFileResult_t {
  static constexpr int k_iCallback = 1303;
  EResult m_eResult;
  PublishedFileId_t m_nPublishedFileId;
  bool m_bUserNeedsToAcceptWorkshopLegalAgreement;
};

struct RemoteStorageDownloadUGCResult_t {
  static constexpr int k_iCallback = 1304;
  EResult m_eResult;
  UGCHandle_t m_hFile;
  AppId_t m_nAppID;
  int32_t m_nSizeInBytes;
  char m_pchFileName[k_cchFilenameMax];
  uint64_t m_ulSteamIDOwner;
};

struct RemoteStorageGetPublishedFileDetailsResult_t {
  static constexpr int k_iCallback = 1305;
  EResult m_eResult;
  PublishedFileId_t m_nPublishedFileId;
  AppId_t m_nCreatorAppID;
  AppId_t m_nConsumerAppID;
  char m_rgchTitle[k_cchPublishedDocumentTitleMax];
  char m_rgchDescription[k_cchPublishedDocumentDescriptionMax];
  UGCHandle_t m_hFile;
  UGCHandle_t m_hPreviewFile;
  uint64_t m_ulSteamIDOwner;
  RTime32 m_rtimeCreated;
  RTime32 m_rtimeUpdated;
  int32_t m_eVisibility;
  bool m_bBanned;
  char m_rgchTags[k_cchTagListMax];
  bool m_bTagsTruncated;
  char m_pchFileName[k_cchFilenameMax];
  int32_t m_nFileSize;
  int32_t m_nPreviewFileSize;
  int32_t m_eFileType;
};

struct SteamUGCQueryCompleted_t {
  static constexpr int k_iCallback = 1401;
  UGCQueryHandle_t m_handle;
  EResult m_eResult;
  uint32_t m_unNumResultsReturned;
  uint32_t m_unTotalMatchingResults;
  bool m_bCachedData;
};

// One item of a UGC query page.
struct SteamUGCDetails_t {
  PublishedFileId_t m_nPublishedFileId;
  // Each item carries its own result, apart from the query's result in SteamUGCQueryCompleted_t.
  EResult m_eResult;
  int32_t m_eFileType;
  AppId_t m_nCreatorAppID;
  AppId_t m_nConsumerAppID;
  char m_rgchTitle[k_cchPublishedDocumentTitleMax];
  char m_rgchDescription[k_cchPublishedDocumentDescriptionMax];
  uint64_t m_ulSteamIDOwner;
  RTime32 m_rtimeCreated;
  RTime32 m_rtimeUpdated;
  int32_t m_eVisibility;
  bool m_bBanned;
  char m_rgchTags[k_cchTagListMax];
  bool m_bTagsTruncated;
  UGCHandle_t m_hFile;
  UGCHandle_t m_hPreviewFile;
  char m_pchFileName[k_cchFilenameMax];
  int32_t m_nFileSize;
  int32_t m_nPreviewFileSize;
};
