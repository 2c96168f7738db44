/*
 * Drives tv_gaming's workshop against the local store: publishing and updating items through the
 * upload state machine, synchronising subscriptions into the user's cloud folder, and keeping the
 * stored items and their stamps in workshopItems.bin. The helpers write straight into
 * WorkshopStore under the test's root to set up other users' items, startAs switches the session,
 * and syncToEnd and uploadToEnd pump runCallbacks until the state machines settle. Upload states
 * seen here are 1 and 6 while running, 3 for a new item, 5 for an update, 2 and 4 for failures, 7
 * for a refused preview and 8 for a stored preview.
 */
#include <cstring>

#include "steamworks/disk_files.h"
#include "steamworks/profile.h"
#include "steamworks/workshop_store.h"
#include "tests/steam/engine_steam_support.h"

using namespace steamlocal;

namespace {
// Opens the named user's profile under root, recording a test failure with the error text when it
// cannot.
Profile profileOf(const std::string& root, const char* name) {
  Profile p;
  std::string error;
  EXPECT_TRUE(openProfile(root, name, p, error)) << error;
  return p;
}

// Publishes a new item straight into the store as owner, without the engine, and returns the id
// the store gave it.
PublishedFileId_t storeItem(const std::string& root, const char* owner, const std::string& name,
                            const std::string& content) {
  ItemChange item;
  item.fileName = name;
  item.content = content;
  item.title = "title";
  item.description = "description";
  ItemMeta meta;
  EXPECT_EQ(WorkshopStore(root).publish(profileOf(root, owner).steamId(), k_lumaAppId, item, "", meta), k_EResultOK);
  return meta.id;
}

void subscribe(const std::string& root, const char* user, PublishedFileId_t id) {
  EXPECT_EQ(WorkshopStore(root).subscribe(profileOf(root, user), k_lumaAppId, id), k_EResultOK);
}
}  // namespace

TEST_F(SteamServicesTest, PublishSubscribeSynchroniseUpdateAndPrune) {
  // Alice publishes from her editor.
  startAs("alice");
  // 3000 bytes of 'm' put in alice's cloud, since publishing reads the file from there.
  std::string map(3000, 'm');
  ASSERT_TRUE(writeCloud("maps/Castle.MAP", map));
  ASSERT_EQ(g->publishWorkshopItem("maps/Castle.MAP", "Castle", "A castle", 0, "map"), 1);
  // A second publish while the first is still running is turned away with 0.
  EXPECT_EQ(g->publishWorkshopItem("maps/Castle.MAP", "Castle", "again", 0, "map"), 0) << "one upload at a time";
  ASSERT_EQ(uploadToEnd(), 3);
  int32_t id = g->getPublishedId();
  ASSERT_GT(id, 0);
  // Reading a final state once resets it to 0.
  EXPECT_EQ(g->getUploadStatus(), 0) << "a result is reported once";

  subscribe(root, "bob", PublishedFileId_t(id));
  startAs("bob");
  ASSERT_TRUE(writeCloud("lumabrook.sav", "bob's saved game"));
  // Bob's own save is put in the cloud first so the later checks can show a sync never touches it;
  // syncToEnd returning 1 means the finished status 6 was seen exactly once.
  EXPECT_EQ(syncToEnd(), 1);
  EXPECT_EQ(cloudText("workshop/Castle.MAP"), map);
  EXPECT_EQ(g->countWorkshopItems("map"), 1);
  EXPECT_STREQ(g->getWorkshopItem(0, "map"), "Castle.MAP");
  ASSERT_EQ(g->workshop.storedCount, 1);
  // The stored copy's stamp, compared after the updates to show the newer content was taken.
  uint32_t firstStamp = g->workshop.storedStamps[0];

  // Alice updates twice within the same second; bob's next run takes the newest.
  startAs("alice");
  // Two updates of the same item in quick succession, each ending in 5.
  for (const char* text : {"version 2", "version 3"}) {
    ASSERT_TRUE(writeCloud("maps/Castle.MAP", text));
    ASSERT_EQ(g->publishWorkshopItem("maps/Castle.MAP", "Castle", "A castle", id, "map"), 1);
    ASSERT_EQ(uploadToEnd(), 5);
  }
  startAs("bob");
  EXPECT_EQ(syncToEnd(), 1);
  EXPECT_EQ(cloudText("workshop/Castle.MAP"), "version 3");
  ASSERT_EQ(g->workshop.storedCount, 1);
  // The newer stamp is greater even though both updates fell within one second.
  EXPECT_GT(g->workshop.storedStamps[0], firstStamp);

  // Unsubscribed: the record goes, the saved list with it.
  EXPECT_EQ(WorkshopStore(root).unsubscribe(profileOf(root, "bob"), k_lumaAppId, PublishedFileId_t(id)), k_EResultOK);
  EXPECT_EQ(syncToEnd(), 1);
  EXPECT_EQ(g->workshop.storedCount, 0);
  g->workshop.loadItemList();
  EXPECT_EQ(g->workshop.storedCount, 0);
  EXPECT_EQ(cloudText("lumabrook.sav"), "bob's saved game");
}

TEST_F(SteamServicesTest, OnlyTheOwnerUpdatesAndPreviewsFollowTheRules) {
  PublishedFileId_t id = storeItem(root, "alice", "a.map", "alice's");
  startAs("bob");
  ASSERT_TRUE(writeCloud("maps/a.map", "bob's"));
  ASSERT_EQ(g->publishWorkshopItem("maps/a.map", "t", "d", int32_t(id), "map"), 1);
  // Bob updating alice's item ends in 4.
  EXPECT_EQ(uploadToEnd(), 4);
  // A missing file still starts an upload and fails only when it ends in 2, while a null name is
  // refused at once with no state set.
  EXPECT_EQ(g->publishWorkshopItem("maps/missing.map", "t", "d", 0, "map"), 1);
  EXPECT_EQ(uploadToEnd(), 2) << "a file not in the cloud cannot be published";
  EXPECT_EQ(g->publishWorkshopItem(nullptr, "t", "d", 0, "map"), 0);
  EXPECT_EQ(g->getUploadStatus(), 0);

  startAs("alice");
  ASSERT_TRUE(writeCloud("preview_map.png", "png"));
  // A preview name that doesn't end in .png, or is only ".png", is refused at once: the call
  // returns 0 and the status is 7.
  EXPECT_EQ(g->uploadPreview("preview_map.gif", "maps/a.map", int32_t(id)), 0);
  EXPECT_EQ(g->getUploadStatus(), 7);
  EXPECT_EQ(g->uploadPreview(".png", "maps/a.map", int32_t(id)), 0);
  EXPECT_EQ(g->getUploadStatus(), 7);
  ASSERT_TRUE(writeCloud("maps/a.map", "alice's"));
  ASSERT_EQ(g->uploadPreview("preview_map.png", "maps/a.map", int32_t(id)), 1);
  // 6 is a running state, so reading it does not clear it the way the final states are cleared.
  EXPECT_EQ(g->getUploadStatus(), 6) << "running states are not reset by reading";
  EXPECT_EQ(uploadToEnd(), 8);
  ItemMeta meta;
  ASSERT_TRUE(WorkshopStore(root).load(id, meta));
  EXPECT_EQ(meta.previewName, "preview_map.png");
}

TEST_F(SteamServicesTest, IdsOutsideThe31BitRangeAreRefusedNotCut) {
  // What the store answers a publish with: only 1 .. 2^31 - 1 fits the items' int32 field.
  struct Case {
    PublishedFileId_t id;
    int state;
    int32_t kept;
  } cases[] = {
      {1, 3, 1},
      {0x7fffffff, 3, 0x7fffffff},
      {0x80000000ull, 2, 0},       // would read back negative
      {0x100000005ull, 2, 0},      // would be cut to 5, another item
      {0xffffffff80000001ull, 2, 0},
      {0, 2, 0},
  };
  // Fakes a running publish with no id, then feeds onPublished a successful result carrying the
  // case's id and checks the state and the id kept.
  for (const Case& c : cases) {
    g->workshop.uploadState = 1;
    g->workshop.publishedId = 0;
    RemoteStoragePublishFileResult_t result{};
    result.m_eResult = k_EResultOK;
    result.m_nPublishedFileId = c.id;
    g->workshop.onPublished(&result, false);
    EXPECT_EQ(g->getUploadStatus(), c.state) << c.id;
    EXPECT_EQ(g->getPublishedId(), c.kept) << c.id;
  }

  // A negative stored id (a damaged item file) is never widened into an update of some item.
  PublishedFileId_t id = storeItem(root, "alice", "a.map", "alice's");
  startAs("alice");
  ASSERT_TRUE(writeCloud("maps/a.map", "changed"));
  ASSERT_TRUE(writeCloud("preview_map.png", "png"));
  // A negative id is refused with 0 and state 4; the preview id with bit 31 set is negative as an
  // int32 and is refused with 7.
  EXPECT_EQ(g->publishWorkshopItem("maps/a.map", "t", "d", -int32_t(id), "map"), 0);
  EXPECT_EQ(g->getUploadStatus(), 4);
  EXPECT_EQ(g->uploadPreview("preview_map.png", "maps/a.map", int32_t(0x80000000u | uint32_t(id))), 0);
  EXPECT_EQ(g->getUploadStatus(), 7);
  std::string content;
  ItemMeta meta;
  // The store still holds the first content at revision 1, so neither refused call reached the
  // item.
  ASSERT_TRUE(WorkshopStore(root).load(id, meta));
  ASSERT_TRUE(WorkshopStore(root).readContent(meta, content));
  EXPECT_EQ(content, "alice's");
  EXPECT_EQ(meta.revision, 1u);
}

TEST_F(SteamServicesTest, HundredTwentySubscriptionsArriveThroughThreePages) {
  // 120 items by alice, each subscribed by bob.
  for (int i = 0; i < 120; i++) subscribe(root, "bob", storeItem(root, "alice", "m" + std::to_string(i) + ".map", "x"));
  startAs("bob");
  EXPECT_EQ(syncToEnd(), 1);
  EXPECT_EQ(g->workshop.resultCount, 120);
  // The subscription query is paged and these results took three pages; counting with "MAP" still
  // finds every .map item because the suffix match ignores case.
  EXPECT_EQ(g->workshop.page, 3);
  EXPECT_EQ(g->workshop.storedCount, 120);
  EXPECT_EQ(g->countWorkshopItems("MAP"), 120);
}

TEST_F(SteamServicesTest, SameNamedItemsBothArriveIntact) {
  // The two names differ only in case and so collide in the cloud folder; the second is stored as
  // its id, a dash and its own name.
  PublishedFileId_t first = storeItem(root, "alice", "Castle.MAP", "alice's castle");
  PublishedFileId_t second = storeItem(root, "carol", "castle.map", "carol's castle");
  subscribe(root, "bob", first);
  subscribe(root, "bob", second);
  startAs("bob");
  EXPECT_EQ(syncToEnd(), 1);
  std::string qualified = std::to_string(second) + "-castle.map";
  EXPECT_EQ(cloudText("workshop/Castle.MAP"), "alice's castle");
  EXPECT_EQ(cloudText(("workshop/" + qualified).c_str()), "carol's castle");
  EXPECT_STREQ(g->getWorkshopItem(1, "map"), qualified.c_str());
  // The next run finds both up to date.
  EXPECT_EQ(syncToEnd(), 1);
  EXPECT_EQ(g->workshop.storedCount, 2);
}

TEST_F(SteamServicesTest, HostileOrDamagedItemsAreSkippedAndTheSaveIsUntouched) {
  std::string longName(200, 'n');
  // A 200-character name is too long to be stored or listed.
  subscribe(root, "bob", storeItem(root, "alice", longName + ".map", "too long a name"));
  // Content ending in the packing marker without a valid packing is not stored.
  subscribe(root, "bob", storeItem(root, "alice", "packed.map", std::string(30, 'z') + "AEF1"));
  PublishedFileId_t good = storeItem(root, "alice", "good.map", "good");
  subscribe(root, "bob", good);
  // An item whose description was doctored on disk to carry a path.
  PublishedFileId_t doctored = storeItem(root, "alice", "x.map", "x");
  subscribe(root, "bob", doctored);
  std::string metaPath = root + "/workshop/items/" + std::to_string(doctored) + "/meta", meta;
  ASSERT_TRUE(readWholeFile(metaPath, meta));
  // Swaps the item's file name for one that climbs out of the workshop folder; the number before
  // each name is its length, 5 for x.map and 16 for the new one.
  meta.replace(meta.find("file 5\nx.map"), 12, "file 16\n..\\lumabrook.sav");
  ASSERT_TRUE(writeFileAtomic(metaPath, meta));

  startAs("bob");
  ASSERT_TRUE(writeCloud("lumabrook.sav", "bob's saved game"));
  EXPECT_EQ(syncToEnd(), 1);
  // The save is unchanged although the doctored item names it.
  EXPECT_EQ(cloudText("lumabrook.sav"), "bob's saved game");
  EXPECT_EQ(g->countWorkshopItems(nullptr), 2) << "the long name is not even listed";
  EXPECT_EQ(cloudText("workshop/packed.map"), "<missing>");
  EXPECT_EQ(cloudText("workshop/good.map"), "good");
  ASSERT_EQ(g->workshop.storedCount, 1);
  EXPECT_STREQ(g->workshop.storedNames[0], "good.map");
  EXPECT_EQ(SteamRemoteStorage()->GetFileCount(), 3);  // the save, good.map, workshopItems.bin
}

TEST_F(SteamServicesTest, ADownloadThatCannotBeStoredIsNotRecorded) {
  subscribe(root, "bob", storeItem(root, "alice", "a.map", "a"));
  startAs("bob");
  // With ".." as the folder every download name is invalid, so the sync still finishes once but
  // records nothing, and the next normal sync picks the item up.
  EXPECT_EQ(syncToEnd(".."), 1) << "the folder makes every cloud name invalid";
  EXPECT_EQ(g->workshop.storedCount, 0);
  EXPECT_EQ(syncToEnd(), 1);
  EXPECT_EQ(g->workshop.storedCount, 1) << "tried again in the next run";
  EXPECT_EQ(cloudText("workshop/a.map"), "a");
}

TEST_F(SteamServicesTest, AFailedSynchronisationFinishesButKeepsTheRecords) {
  subscribe(root, "bob", storeItem(root, "alice", "a.map", "a"));
  startAs("bob");
  EXPECT_EQ(syncToEnd(), 1);
  ASSERT_EQ(g->workshop.storedCount, 1);
  // The subscription list cannot be read, so the query fails.
  std::string list = root + "/users/bob/subscriptions/" + std::to_string(k_lumaAppId);
  // Replaces bob's subscription list file with a folder of the same path so that reading it fails.
  ASSERT_TRUE(removeFile(list));
  ASSERT_TRUE(makeFolders(list));
  EXPECT_EQ(syncToEnd(), 1) << "the menus still hear that the run is over";
  EXPECT_EQ(g->workshop.resultCount, 0);
  g->workshop.loadItemList();
  EXPECT_EQ(g->workshop.storedCount, 1) << "nothing pruned, nothing saved";
}

TEST_F(SteamServicesTest, DamagedItemListsLeaveTheRecordsEmpty) {
  startAs("bob");
  // A list that loads as one record, a.map, with the stamp checked below.
  std::string full = std::string("STRW") + std::string(4, '\0') + std::string("\1\0\0\0", 4) + "a.map" +
                     std::string(123, '\0') + std::string(4, '\7');
  // Three damaged forms: one byte short, different first four bytes, and bytes 8 to 11 replaced;
  // each leaves no records.
  for (const std::string& text : {full.substr(0, full.size() - 1), std::string("STRX") + full.substr(4),
                                  full.substr(0, 8) + std::string("\0\1\0\0", 4) + full.substr(12)}) {
    ASSERT_TRUE(writeCloud("workshopItems.bin", text));
    g->workshop.loadItemList();
    EXPECT_EQ(g->workshop.storedCount, 0);
  }
  ASSERT_TRUE(writeCloud("workshopItems.bin", full));
  g->workshop.loadItemList();
  ASSERT_EQ(g->workshop.storedCount, 1);
  EXPECT_STREQ(g->workshop.storedNames[0], "a.map");
  EXPECT_EQ(g->workshop.storedStamps[0], 0x07070707u);
}

TEST_F(SteamServicesTest, PruningMovesTheLastRecordIntoTheGap) {
  startAs("bob");
  tv_workshop& w = g->workshop;
  const char* names[] = {"one.map", "two.map", "three.map", "four.map"};
  // Four records by hand with stamps 1 to 4, all marked seen except two.map.
  for (int i = 0; i < 4; i++) {
    std::strcpy(w.storedNames[i], names[i]);
    w.storedStamps[i] = uint32_t(i + 1);
    w.seen[i] = i != 1;
  }
  w.storedCount = 4;
  // finishSync drops each unseen record by moving the last one into its slot rather than shifting,
  // so four.map takes slot 1 and three.map stays at 2; it also saves the list, which the reload
  // confirms.
  w.finishSync();
  ASSERT_EQ(w.storedCount, 3);
  EXPECT_STREQ(w.storedNames[0], "one.map");
  EXPECT_STREQ(w.storedNames[1], "four.map");
  EXPECT_STREQ(w.storedNames[2], "three.map");
  EXPECT_EQ(w.storedStamps[1], 4u);
  w.loadItemList();
  ASSERT_EQ(w.storedCount, 3);
  EXPECT_STREQ(w.storedNames[1], "four.map");
  EXPECT_EQ(w.storedStamps[2], 3u);
}
