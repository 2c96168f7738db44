// Basic ids, handles and result codes of the local Steam client.
#pragma once
#include <cstdint>

// Call ids are 64-bit, and zero (k_uAPICallInvalid) marks a call that was not made, so every call
// handed out must be nonzero.
typedef uint64_t SteamAPICall_t;
typedef uint64_t UGCHandle_t;
typedef uint64_t PublishedFileId_t;
typedef uint64_t PublishedFileUpdateHandle_t;
typedef uint64_t UGCQueryHandle_t;
typedef uint32_t AppId_t;
typedef uint32_t AccountID_t;
typedef uint32_t RTime32;

constexpr SteamAPICall_t k_uAPICallInvalid = 0;
// UGC, query and update handles use all bits set as their invalid value rather than zero, so 0 can
// be a real handle for them; UgcState's counter still starts at 1.
constexpr UGCHandle_t k_UGCHandleInvalid = ~0ull;
constexpr UGCQueryHandle_t k_UGCQueryHandleInvalid = ~0ull;
constexpr PublishedFileUpdateHandle_t k_PublishedFileUpdateHandleInvalid = ~0ull;

// The product's application id: a build setting shared by the client and its callers.
#ifndef LUMA_STEAM_APP_ID
#define LUMA_STEAM_APP_ID 731990
#endif
// The build can set LUMA_STEAM_APP_ID with one flag, and every file that includes this header then
// sees the same id; otherwise the default above is used.
constexpr AppId_t k_lumaAppId = LUMA_STEAM_APP_ID;

// The values are set explicitly and have gaps, so a new code needs its own explicit value rather
// than the next number.
enum EResult : int32_t {
  k_EResultNone = 0,
  k_EResultOK = 1,
  k_EResultFail = 2,
  k_EResultNoConnection = 3,
  k_EResultInvalidParam = 8,
  k_EResultFileNotFound = 9,
  k_EResultBusy = 10,
  k_EResultInvalidState = 11,
  k_EResultAccessDenied = 15,
  k_EResultTimeout = 16,
  k_EResultLimitExceeded = 25,
  k_EResultIOFailure = 29,
  k_EResultDiskFull = 34,
};

enum EFriendFlags { k_EFriendFlagNone = 0, k_EFriendFlagImmediate = 4 };

enum EP2PSend { k_EP2PSendUnreliable = 0, k_EP2PSendUnreliableNoDelay = 1, k_EP2PSendReliable = 2, k_EP2PSendReliableWithBuffering = 3 };

enum EUGCReadAction { k_EUGCRead_ContinueReadingUntilFinished = 0, k_EUGCRead_ContinueReading = 1, k_EUGCRead_Close = 2 };

enum EUserUGCList { k_EUserUGCList_Published = 0, k_EUserUGCList_Subscribed = 6 };
enum EUGCMatchingUGCType { k_EUGCMatchingUGCType_Items = 0 };
enum EUserUGCListSortOrder { k_EUserUGCListSortOrder_CreationOrderDesc = 0, k_EUserUGCListSortOrder_VoteScoreDesc = 5 };
enum ERemoteStoragePublishedFileVisibility { k_ERemoteStoragePublishedFileVisibilityPublic = 0 };
enum EWorkshopFileType { k_EWorkshopFileTypeCommunity = 0 };

// A user's 64-bit id: the account id in the low 32 bits, universe/type/instance above it.
class CSteamID {
 public:
  CSteamID() = default;
  explicit CSteamID(uint64_t id) : id_(id) {}
  // Puts the account in the low 32 bits under kIndividualPrefix: fromAccount(5) gives
  // kIndividualPrefix | 5, whose GetAccountID() is 5 and which IsValid() accepts.
  static CSteamID fromAccount(AccountID_t account) { return CSteamID(kIndividualPrefix | account); }
  uint64_t ConvertToUint64() const { return id_; }
  AccountID_t GetAccountID() const { return AccountID_t(id_ & 0xffffffffu); }
  // Valid only when the high 32 bits equal kIndividualPrefix exactly and the account is nonzero,
  // so a default-constructed id (0) and fromAccount(0) are both invalid.
  bool IsValid() const { return (id_ & ~0xffffffffull) == kIndividualPrefix && GetAccountID() != 0; }
  bool operator==(const CSteamID& o) const { return id_ == o.id_; }
  bool operator!=(const CSteamID& o) const { return id_ != o.id_; }
  // Orders by the whole 64-bit value, so ids can serve as keys of std::map and std::set.
  bool operator<(const CSteamID& o) const { return id_ < o.id_; }

  static constexpr uint64_t kIndividualPrefix = 0x0110000100000000ull;

 private:
  uint64_t id_ = 0;
};

struct SteamParamStringArray_t {
  const char** m_ppStrings;
  int32_t m_nNumStrings;
};
