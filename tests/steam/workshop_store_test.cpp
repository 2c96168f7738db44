/*
 * Tests the local Workshop: cloud files published as items and downloaded back, updates by the
 * owner only, paged subscription queries, refusal of bad names, sizes and ids, and the parsing of
 * stored item descriptions. Waiter and await turn an asynchronous call into a plain returned
 * record by pumping callbacks until it arrives; download, publish and pageSizes are built on
 * await. Some tests go through the game API after SteamAPI_Init for a user picked by useUser,
 * others call WorkshopStore directly on a fresh root, and one runs changeSomeoneElsesItem under
 * bob with runChild.
 */
#include <cstring>

#include "steamworks/disk_files.h"
#include "steamworks/profile.h"
#include "steamworks/ugc_state.h"
#include "steamworks/workshop_store.h"
#include "tests/steam/steam_test_support.h"

using namespace steamtest;
using namespace steamlocal;

namespace {
// Waits for one call result of type P and hands back its record.
template <class P>
struct Waiter {
  bool done = false;
  P result{};
  CCallResult<Waiter, P> record;
  // The second argument, the I/O failure flag, is ignored; the record is copied so it outlives the
  // callback's pointer.
  void on(P* r, bool) {
    done = true;
    result = *r;
  }
  P wait(SteamAPICall_t call) {
    // Cleared on each wait so a reused Waiter does not return at once with an earlier record.
    done = false;
    record.Set(call, this, &Waiter::on);
    // If pumpUntil stops before the callback, the EXPECT fails and the value-initialised or stale
    // result is returned, so callers see a failure code rather than hanging.
    pumpUntil([&] { return done; });
    EXPECT_TRUE(done);
    return result;
  }
};

template <class P>
P await(SteamAPICall_t call) {
  // A fresh Waiter per call gives each call its own CCallResult, bound to a Waiter that stays
  // alive on this stack frame until wait returns.
  Waiter<P> w;
  return w.wait(call);
}

// Takes two round trips: the details give the content handle, then UGCDownload fetches it; any
// failure returns a marker in angle brackets, which tests compare against so it shows as a
// mismatch.
std::string download(PublishedFileId_t id, std::string* fileName = nullptr) {
  auto details = await<RemoteStorageGetPublishedFileDetailsResult_t>(SteamRemoteStorage()->GetPublishedFileDetails(id, 0));
  if (details.m_eResult != k_EResultOK) return "<no details>";
  auto got = await<RemoteStorageDownloadUGCResult_t>(SteamRemoteStorage()->UGCDownload(details.m_hFile, 0));
  if (got.m_eResult != k_EResultOK) return "<no download>";
  // The buffer is sized from the reported size, and one read from offset 0 with k_EUGCRead_Close
  // takes it all and closes the handle.
  std::string data(size_t(got.m_nSizeInBytes), '\0');
  int32_t n = SteamRemoteStorage()->UGCRead(got.m_hFile, data.data(), got.m_nSizeInBytes, 0, k_EUGCRead_Close);
  // A short read is reported instead of returning partial bytes.
  if (n != got.m_nSizeInBytes) return "<short read>";
  if (fileName) *fileName = got.m_pchFileName;
  return data;
}

// Publishes with one tag, "map", and the preview "preview_map.png", which must already be in the
// cloud; returns 0 on any failure, which works because issued ids start at 1.
PublishedFileId_t publish(const char* file, const char* title) {
  const char* tag = "map";
  SteamParamStringArray_t tags{&tag, 1};
  auto r = await<RemoteStoragePublishFileResult_t>(SteamRemoteStorage()->PublishWorkshopFile(
      file, "preview_map.png", k_lumaAppId, title, "a description", k_ERemoteStoragePublishedFileVisibilityPublic,
      &tags, k_EWorkshopFileTypeCommunity));
  return r.m_eResult == k_EResultOK ? r.m_nPublishedFileId : 0;
}

// Reads the account's subscribed items page by page from page 1, recording each page's count and
// stopping after the first page shorter than kUgcPageSize; with pages of fifty, 50 subscriptions
// give {50, 0} and 120 give {50, 50, 20}. At most 9 pages are read.
std::vector<uint32_t> pageSizes(AccountID_t account) {
  std::vector<uint32_t> sizes;
  for (uint32_t page = 1; page < 10; page++) {
    UGCQueryHandle_t q = SteamUGC()->CreateQueryUserUGCRequest(account, k_EUserUGCList_Subscribed,
                                                               k_EUGCMatchingUGCType_Items,
                                                               k_EUserUGCListSortOrder_VoteScoreDesc, k_lumaAppId,
                                                               k_lumaAppId, page);
    auto done = await<SteamUGCQueryCompleted_t>(SteamUGC()->SendQueryUGCRequest(q));
    EXPECT_EQ(done.m_eResult, k_EResultOK);
    sizes.push_back(done.m_unNumResultsReturned);
    SteamUGCDetails_t d;
    if (done.m_unNumResultsReturned > 0) {
      // The last returned index is readable and the one after it is not, so the reported count
      // matches what the handle holds.
      EXPECT_TRUE(SteamUGC()->GetQueryUGCResult(q, done.m_unNumResultsReturned - 1, &d));
      EXPECT_FALSE(SteamUGC()->GetQueryUGCResult(q, done.m_unNumResultsReturned, &d));
    }
    // Each query handle is released before the next page is asked for.
    SteamUGC()->ReleaseQueryUGCRequest(q);
    if (done.m_unNumResultsReturned < kUgcPageSize) break;
  }
  return sizes;
}

// Bob's game trying to change alice's item (its argument): refused, and the item stays as it was.
LUMA_CHILD(changeSomeoneElsesItem) {
  // The id arrives as the child's first integer argument; the return codes 1 to 4 name the failing
  // step and 0 means every check held.
  const PublishedFileId_t id = PublishedFileId_t(child.integer(0));
  if (!SteamAPI_Init()) return 1;
  if (!SteamRemoteStorage()->FileWrite("maps/a.map", "bob's", 5)) return 2;
  PublishedFileUpdateHandle_t h = SteamRemoteStorage()->CreatePublishedFileUpdateRequest(id);
  SteamRemoteStorage()->UpdatePublishedFileFile(h, "maps/a.map");
  auto r = await<RemoteStorageUpdatePublishedFileResult_t>(SteamRemoteStorage()->CommitPublishedFileUpdate(h));
  // A refused commit must also report no item id.
  if (r.m_eResult != k_EResultAccessDenied || r.m_nPublishedFileId != 0) return 3;
  // "v4" is the last content alice gave the item in the update test, so the item is unchanged.
  return download(id) == "v4" ? 0 : 4;
}
}  // namespace

TEST(Workshop, PublishSnapshotsTheCloudFileAndDownloadsIdentically) {
  freshRoot("publish");
  useUser("alice");
  ASSERT_TRUE(SteamAPI_Init());
  // 70000 bytes of i * 7 wrapped to a byte, zeros included, so any text-only or zero-terminated
  // handling of content would show.
  std::string content(70000, '\0');
  for (size_t i = 0; i < content.size(); i++) content[i] = char(i * 7);
  ASSERT_TRUE(SteamRemoteStorage()->FileWrite("maps/Castle.MAP", content.data(), int32_t(content.size())));
  ASSERT_TRUE(SteamRemoteStorage()->FileWrite("preview_map.png", "png!", 4));
  // Published by a backslash path; the download below still gives the base name with its case,
  // "Castle.MAP".
  PublishedFileId_t id = publish("maps\\Castle.MAP", "Castle");
  ASSERT_GE(id, 1u);
  // The id must fit in 31 bits, as IdsStayWithinThirtyOneBits requires.
  ASSERT_LE(id, 0x7fffffffu);
  // Changing the cloud file later does not change what was published.
  ASSERT_TRUE(SteamRemoteStorage()->FileWrite("maps/Castle.MAP", "changed", 7));
  std::string name;
  EXPECT_EQ(download(id, &name), content);
  EXPECT_EQ(name, "Castle.MAP");

  auto details = await<RemoteStorageGetPublishedFileDetailsResult_t>(SteamRemoteStorage()->GetPublishedFileDetails(id, 0));
  EXPECT_STREQ(details.m_rgchTitle, "Castle");
  EXPECT_STREQ(details.m_rgchTags, "map");
  EXPECT_EQ(details.m_ulSteamIDOwner, SteamUser()->GetSteamID().ConvertToUint64());
  auto preview = await<RemoteStorageDownloadUGCResult_t>(SteamRemoteStorage()->UGCDownload(details.m_hPreviewFile, 0));
  EXPECT_EQ(preview.m_nSizeInBytes, 4);

  // An id 100 above the only one issued names no item, and the result carries no handle and no
  // size.
  auto missing = await<RemoteStorageGetPublishedFileDetailsResult_t>(SteamRemoteStorage()->GetPublishedFileDetails(id + 100, 0));
  EXPECT_EQ(missing.m_eResult, k_EResultFileNotFound);
  EXPECT_EQ(missing.m_hFile, 0u);
  EXPECT_EQ(missing.m_nFileSize, 0);
  // A file that is not in the cloud cannot be published and gives 0.
  EXPECT_EQ(publish("not/in/cloud.map", "x"), 0u);
  ASSERT_TRUE(SteamRemoteStorage()->FileWrite("empty.map", "", 0));
  EXPECT_EQ(publish("empty.map", "empty"), 0u) << "content must be at least one byte";
  SteamAPI_Shutdown();
}

TEST(Workshop, OnlyTheOwnerUpdatesAndStampsAlwaysMoveForward) {
  std::string root = freshRoot("update");
  useUser("alice");
  ASSERT_TRUE(SteamAPI_Init());
  ASSERT_TRUE(SteamRemoteStorage()->FileWrite("maps/a.map", "v1", 2));
  ASSERT_TRUE(SteamRemoteStorage()->FileWrite("preview_map.png", "p", 1));
  PublishedFileId_t id = publish("maps/a.map", "A");
  ASSERT_NE(id, 0u);
  RTime32 previous = 0;
  // Three commits in quick succession; each must raise m_rtimeUpdated above the last, starting
  // from 0, even within one second.
  for (int round = 2; round <= 4; round++) {  // several updates within one second
    std::string text = "v" + std::to_string(round);
    ASSERT_TRUE(SteamRemoteStorage()->FileWrite("maps/a.map", text.data(), int32_t(text.size())));
    PublishedFileUpdateHandle_t h = SteamRemoteStorage()->CreatePublishedFileUpdateRequest(id);
    ASSERT_TRUE(SteamRemoteStorage()->UpdatePublishedFileFile(h, "maps/a.map"));
    ASSERT_TRUE(SteamRemoteStorage()->UpdatePublishedFileTitle(h, "A2"));
    auto r = await<RemoteStorageUpdatePublishedFileResult_t>(SteamRemoteStorage()->CommitPublishedFileUpdate(h));
    ASSERT_EQ(r.m_eResult, k_EResultOK);
    auto d = await<RemoteStorageGetPublishedFileDetailsResult_t>(SteamRemoteStorage()->GetPublishedFileDetails(id, 0));
    EXPECT_GT(d.m_rtimeUpdated, previous);
    previous = d.m_rtimeUpdated;
    EXPECT_EQ(download(id), text);
  }
  SteamAPI_Shutdown();

  // Bob may not change alice's item.
  EXPECT_EQ(runChild("bob", changeSomeoneElsesItem, {id}), 0);
}

TEST(Workshop, SubscriptionsArriveInPagesOfFifty) {
  std::string root = freshRoot("pages");
  Profile alice, bob;
  std::string error;
  ASSERT_TRUE(openProfile(root, "alice", alice, error));
  ASSERT_TRUE(openProfile(root, "bob", bob, error));
  WorkshopStore store(root);
  std::vector<PublishedFileId_t> ids;
  // 120 items go straight into the store as alice, so bob's game sees them without publishing.
  for (int i = 0; i < 120; i++) {
    ItemChange item;
    item.fileName = "item" + std::to_string(i) + ".map";
    item.content = "content " + std::to_string(i);
    item.title = "t";
    item.description = "d";
    ItemMeta meta;
    ASSERT_EQ(store.publish(alice.steamId(), k_lumaAppId, item, "", meta), k_EResultOK);
    ids.push_back(meta.id);
  }
  // Exactly one full page, so the next page comes back empty: {50, 0}.
  for (size_t i = 0; i < 50; i++) ASSERT_EQ(store.subscribe(bob, k_lumaAppId, ids[i]), k_EResultOK);
  useUser("bob");
  ASSERT_TRUE(SteamAPI_Init());
  AccountID_t me = SteamUser()->GetSteamID().GetAccountID();
  EXPECT_EQ(pageSizes(me), (std::vector<uint32_t>{50, 0}));
  for (size_t i = 50; i < 120; i++) ASSERT_EQ(store.subscribe(bob, k_lumaAppId, ids[i]), k_EResultOK);
  EXPECT_EQ(pageSizes(me), (std::vector<uint32_t>{50, 50, 20}));
  // Somebody else's subscriptions are not for bob to read.
  UGCQueryHandle_t q = SteamUGC()->CreateQueryUserUGCRequest(alice.account, k_EUserUGCList_Subscribed,
                                                             k_EUGCMatchingUGCType_Items,
                                                             k_EUserUGCListSortOrder_VoteScoreDesc, k_lumaAppId,
                                                             k_lumaAppId, 1);
  // Asking for alice's subscribed list from bob's game is refused as a whole.
  EXPECT_EQ(await<SteamUGCQueryCompleted_t>(SteamUGC()->SendQueryUGCRequest(q)).m_eResult, k_EResultAccessDenied);
  SteamAPI_Shutdown();
  // The second unsubscribe of the same item finds nothing, and an unknown id cannot be subscribed;
  // 120 minus the one removed leaves 119.
  EXPECT_EQ(store.unsubscribe(bob, k_lumaAppId, ids[0]), k_EResultOK);
  EXPECT_EQ(store.unsubscribe(bob, k_lumaAppId, ids[0]), k_EResultFileNotFound);
  EXPECT_EQ(store.subscribe(bob, k_lumaAppId, 999999), k_EResultFileNotFound);
  EXPECT_EQ(store.subscriptions(bob, k_lumaAppId).size(), 119u);
}

TEST(Workshop, StoreRefusesBadItems) {
  std::string root = freshRoot("limits");
  Profile alice;
  std::string error;
  ASSERT_TRUE(openProfile(root, "alice", alice, error));
  WorkshopStore store(root);
  auto item = [](std::string name, std::string content) {
    ItemChange c;
    c.fileName = name;
    c.content = content;
    c.title = "t";
    c.description = "d";
    return c;
  };
  ItemMeta meta;
  // A name with a folder in it, or "..", is refused, as checked by validNewFileName and by the
  // store.
  EXPECT_EQ(store.publish(alice.steamId(), k_lumaAppId, item("a/b.map", "x"), "", meta), k_EResultInvalidParam);
  EXPECT_EQ(store.publish(alice.steamId(), k_lumaAppId, item("..", "x"), "", meta), k_EResultInvalidParam);
  // Marks that reorder what a name shows: U+200E/F, U+202A-U+202E, U+2066-U+2069.
  for (const char* mark : {"\u200e", "\u200f", "\u202a", "\u202b", "\u202c", "\u202d", "\u202e", "\u2066",
                           "\u2067", "\u2068", "\u2069"}) {
    // The mark sits between "x" and "pam.exe", where it would reorder how the name is shown.
    std::string name = std::string("x") + mark + "pam.exe";
    EXPECT_FALSE(validNewFileName(name)) << name;
    EXPECT_EQ(store.publish(alice.steamId(), k_lumaAppId, item(name, "x"), "", meta), k_EResultInvalidParam) << name;
  }
  // Their neighbours and other non-Latin names stay allowed.
  for (const char* fine : {"\u2010dash.map", "\u2070.map", "\u2065.map", "\u202f.map", "caf\u00e9.map", "\u57ce.map"})
    EXPECT_TRUE(validNewFileName(fine)) << fine;
  // Empty content is refused, one byte over kWorkshopMaxContent is refused and exactly
  // kWorkshopMaxContent is accepted.
  EXPECT_EQ(store.publish(alice.steamId(), k_lumaAppId, item("a.map", ""), "", meta), k_EResultInvalidParam);
  EXPECT_EQ(store.publish(alice.steamId(), k_lumaAppId, item("a.map", std::string(kWorkshopMaxContent + 1, 'x')), "", meta),
            k_EResultInvalidParam);
  EXPECT_EQ(store.publish(alice.steamId(), k_lumaAppId, item("a.map", std::string(kWorkshopMaxContent, 'x')), "", meta),
            k_EResultOK);
}

TEST(Workshop, IdsStayWithinThirtyOneBits) {
  // Games keep published ids in int32 fields: the store never issues one above 2^31 - 1.
  std::string root = freshRoot("id-range");
  Profile alice;
  std::string error;
  ASSERT_TRUE(openProfile(root, "alice", alice, error));
  WorkshopStore store(root);
  ItemChange item;
  item.fileName = "a.map";
  item.content = "x";
  item.title = "t";
  item.description = "d";
  ItemMeta meta;
  ASSERT_EQ(store.publish(alice.steamId(), k_lumaAppId, item, "", meta), k_EResultOK);
  // A fresh root issues 1 as its first id.
  EXPECT_EQ(meta.id, 1u);

  // The counter near the end of the range: the last id is issued, then publishing is refused.
  ASSERT_TRUE(writeFileAtomic(root + "/workshop/next-id", "2147483646"));
  ASSERT_EQ(store.publish(alice.steamId(), k_lumaAppId, item, "", meta), k_EResultOK);
  EXPECT_EQ(meta.id, 2147483646u);
  ASSERT_EQ(store.publish(alice.steamId(), k_lumaAppId, item, "", meta), k_EResultOK);
  EXPECT_EQ(meta.id, 2147483647u);
  // The third publication is refused and meta.id is set to 0, so no id above 2147483647 is handed
  // out.
  EXPECT_EQ(store.publish(alice.steamId(), k_lumaAppId, item, "", meta), k_EResultLimitExceeded);
  EXPECT_EQ(meta.id, 0u);
  // 4294967301 is 2^32 + 5; cut to 32 bits it would read as 5, yet it is refused as out of range.
  ASSERT_TRUE(writeFileAtomic(root + "/workshop/next-id", "4294967301"));
  EXPECT_EQ(store.publish(alice.steamId(), k_lumaAppId, item, "", meta), k_EResultLimitExceeded);
  for (const ItemMeta& m : store.items(k_lumaAppId)) EXPECT_LE(m.id, kWorkshopMaxId);
  // Only ids 1, 2147483646 and 2147483647 were stored.
  EXPECT_EQ(store.items(k_lumaAppId).size(), 3u);

  // Nor is one beyond it read back from a damaged description or asked for.
  ItemMeta m;
  m.id = 2147483647u;
  m.app = k_lumaAppId;
  m.owner = alice.steamId().ConvertToUint64();
  m.fileName = "x.map";
  m.size = 1;
  m.revision = 1;
  std::string text = writeItemMeta(m);
  ItemMeta back;
  ASSERT_TRUE(readItemMeta(text, back));
  // The same description with its id raised by one past the range must fail to parse.
  text.replace(text.find("2147483647"), 10, "2147483648");
  EXPECT_FALSE(readItemMeta(text, back));
  EXPECT_FALSE(store.load(2147483648ull, back));
  // 0x100000001 is 2^32 + 1, whose low 32 bits are 1, so a load that cut the id would find item 1.
  EXPECT_FALSE(store.load(0x100000001ull, back)) << "not item 1 cut to 32 bits";
}

TEST(WorkshopMeta, DamagedDescriptionsAreRejected) {
  ItemMeta m;
  m.id = 7;
  m.app = k_lumaAppId;
  m.owner = CSteamID::fromAccount(5).ConvertToUint64();
  m.title = "line\nbreak";
  m.fileName = "x.map";
  m.size = 3;
  m.updated = 100;
  m.revision = 2;
  // As the replacements below show, each field is written as a name and a byte count on one line,
  // then the value, so the title's newline survives: "line\nbreak" is 10 bytes.
  std::string good = writeItemMeta(m);
  ItemMeta back;
  ASSERT_TRUE(readItemMeta(good, back));
  EXPECT_EQ(back.title, m.title);
  EXPECT_EQ(back.revision, 2u);
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  // Each text breaks one rule: a missing last byte, a name holding a path at the same length 5, id
  // 0, size 0, a title length past the end, an unknown format number, and no text.
  const std::string bad[] = {
      good.substr(0, good.size() - 1),          // cut short
      replaced("file 5\nx.map", "file 5\n../xy"),  // a path in the name
      replaced("id 1\n7", "id 1\n0"),
      replaced("size 1\n3", "size 1\n0"),
      replaced("title 10", "title 99999"),
      replaced("LUMA-ITEM 1", "LUMA-ITEM 2"),
      "",
  };
  for (const std::string& text : bad) EXPECT_FALSE(readItemMeta(text, back)) << text;
}

// Items published before direction marks were refused in names keep theirs: listed, loaded,
// updated and downloaded as ever, and shown with the marks written out.
TEST(Workshop, ItemsStoredBeforeTheNameRuleStayInTheStore) {
  const std::string root = freshRoot("oldnames");
  useUser("alice");
  ASSERT_TRUE(SteamAPI_Init());
  // Alice's profile is taken from the running client, so the store updates below act as her.
  const Profile alice = client()->profile;
  const std::string marked = "x\u202Epam.exe";
  ASSERT_TRUE(SteamRemoteStorage()->FileWrite("maps/Castle.MAP", "map bytes", 9));
  ASSERT_TRUE(SteamRemoteStorage()->FileWrite("preview_map.png", "png!", 4));
  const PublishedFileId_t id = publish("maps/Castle.MAP", "Castle");
  ASSERT_NE(id, 0u);
  // As stored by a version without the rule.
  WorkshopStore store(root);
  ItemMeta meta;
  ASSERT_TRUE(store.load(id, meta));
  meta.fileName = marked;
  // The description is rewritten on disk with a marked name, skipping the name rule the store
  // applies to new names.
  ASSERT_TRUE(writeFileAtomic(root + "/workshop/items/" + std::to_string(id) + "/meta", writeItemMeta(meta)));

  ASSERT_TRUE(store.load(id, meta));
  EXPECT_EQ(meta.fileName, marked);
  ASSERT_EQ(store.items(k_lumaAppId).size(), 1u);
  std::string name;
  EXPECT_EQ(download(id, &name), "map bytes");
  EXPECT_EQ(name, marked);
  ItemChange change;
  change.title = "Castle again";
  // A title-only change keeps the stored name.
  ASSERT_EQ(store.update(alice.steamId(), id, change, meta), k_EResultOK);
  change = ItemChange();
  change.fileName = marked;
  change.content = "new map bytes";
  // Giving the item its own marked name again is accepted, since the name is not new to it.
  ASSERT_EQ(store.update(alice.steamId(), id, change, meta), k_EResultOK) << "its own name stays its name";
  EXPECT_EQ(download(id, &name), "new map bytes");
  // A new name with such marks, in an update or a publication, is refused.
  change.fileName = "y\u202Epam.exe";
  EXPECT_EQ(store.update(alice.steamId(), id, change, meta), k_EResultInvalidParam);
  change.title = "t";
  change.description = "d";
  EXPECT_EQ(store.publish(alice.steamId(), k_lumaAppId, change, "", meta), k_EResultInvalidParam);
  SteamAPI_Shutdown();

  std::string out;
  ASSERT_EQ(steamctl("workshop list", &out), 0) << out;
  // steamctl shows each mark as <U+hex> text in place of the character.
  EXPECT_NE(out.find("x<U+202E>pam.exe"), std::string::npos) << out;
  EXPECT_EQ(out.find("\u202E"), std::string::npos) << "the mark itself is never printed: " << out;
  // Subscribing through steamctl, then listing alice's subscriptions, shows the same written-out
  // name.
  ASSERT_EQ(steamctl("subscribe alice " + std::to_string(id), &out), 0) << out;
  ASSERT_EQ(steamctl("subscriptions alice", &out), 0) << out;
  EXPECT_NE(out.find("x<U+202E>pam.exe"), std::string::npos) << out;
}
