// The DISK tab over the local Steam client: saving under a typed name, copies, deletion, the text
// fields, and publishing to the local Workshop with a preview.
#include "steamworks/disk_files.h"
#include "steamworks/workshop_store.h"
#include "tests/editor/editor_test_support.h"
#include "tests/support/held_lock.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace {

// Helpers on EditorTest that drive the DISK tab with clicks, typed characters and frames. Each
// helper ends by running at least one frame, so the editor has acted on the input before the test
// checks any state.
class DiskTabTest : public EditorTest {
protected:
    // Clicks the button at 140,16, answers its name popup, then runs one more frame so the editor
    // acts on the answer before the caller checks shortFileName or editor.saved.
    void saveAs(const char* name)
    {
        clickFull(140, 16);
        answerPopup(name);
        frame();
    }
    // Runs one frame per character with the mouse kept over the given point. Only the field under
    // the mouse takes the text; TitleAndDescriptionFields relies on this when it types at 300,300.
    void typeInto(Mouse at, const char* text)
    {
        for (const char* p = text; *p; p++)
            frame({.mouse = at, .typed = *p});
    }
    // Frames (and the Steam client's answers) until the editor says the upload ended, each frame
    // checked by frameCheck; a deadline meant for a hung client, not a slow one. The client stores the
    // item off the frame.
    void framesUntilUploaded(const std::function<void()>& frameCheck = {})
    {
        // A double-based duration keeps any fraction of kProcessDeadlineSeconds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kProcessDeadlineSeconds);
        // The loop ends silently on timeout. Callers then assert on hero.message, so a hung client
        // fails the test instead of hanging it.
        while (hero.message != "MAP SUCCESSFULLY UPLOADED" && std::chrono::steady_clock::now() < deadline) {
            // Callbacks run before the frame, so the frame sees whatever the client answered since
            // the last one.
            gaming.runCallbacks();
            frame();
            if (frameCheck)
                frameCheck();
            // The sleep gives the client time between frames to store the item.
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
    }
    // Returns an empty string when cloudRead fails, so a missing file and an empty file read the
    // same.
    std::string cloudBytes(const char* name)
    {
        tv_file file;
        if (!gaming.cloudRead(name, &file))
            return "";
        // The buffer is sized from file.size() before the read fills it.
        std::string bytes(size_t(file.size()), '\0');
        file.read(bytes.data(), file.size());
        file.close();
        return bytes;
    }
};

TEST_F(DiskTabTest, MapIsSavedUnderATypedNameThenWithCtrlSAndLoadsBack)
{
    open(EDITOR_MAP, EDITOR_TAB_DISK);
    worldMap.block(100, 20) = BLOCK_LADDER;
    saveAs("ABC");
    EXPECT_STREQ(shortFileName, "ABC.MAP") << hero.message;
    EXPECT_TRUE(gaming.cloudExists("maps/ABC.MAP"));
    EXPECT_EQ(editor.saved, 1);
    EXPECT_TRUE(played(SFX_MENU_ACCEPT));

    worldMap.block(101, 20) = BLOCK_FIRE;
    editor.tab = EDITOR_TAB_HELP;
    // Typed 19 with control held is Ctrl+S. Pressed from the HELP tab, it must reuse the name ABC
    // and ask nothing, so the second change reaches the same file.
    frame({.typed = 19, .control = true});
    EXPECT_FALSE(textInput.active) << "a named map saves without asking";

    worldMap.clear();
    ASSERT_TRUE(worldMap.load("maps/ABC.MAP", 1, 0));
    EXPECT_EQ(worldMap.block(100, 20), BLOCK_LADDER);
    EXPECT_EQ(worldMap.block(101, 20), BLOCK_FIRE);

    // A name in use is refused before anything is written.
    editor.tab = EDITOR_TAB_DISK;
    // The button at 240,16 empties shortFileName before its popup opens. The lower-case answer
    // "abc" must still clash with ABC.MAP.
    clickFull(240, 16);
    EXPECT_STREQ(shortFileName, "");
    answerPopup("abc");
    frame();
    EXPECT_EQ(hero.message, "ERROR: FILENAME ALREADY\\;;;;;;;EXISTS");
    EXPECT_TRUE(played(SFX_REFUSED));
    EXPECT_STREQ(shortFileName, "");

    // A nonzero id here shows whether the copy resets it to 0.
    worldMap.publishedId = 77;
    clickFull(240, 16);
    answerPopup("ABD");
    frame();
    EXPECT_STREQ(shortFileName, "ABD.MAP");
    EXPECT_EQ(worldMap.publishedId, 0) << "a copy is published as a new item";
}

TEST_F(DiskTabTest, NamesThatAreNotPlainAreNeverWritten)
{
    open(EDITOR_MAP, EDITOR_TAB_HELP);
    // 64 characters, which the loop expects to be refused.
    const std::string tooLong(64, 'A');
    // Each name has a folder part, a backslash, a colon, no base name, or too much length. Each
    // one must leave the "could not" message, a save count of 0 and the name unchanged.
    for (const char* name : {"../ABC.MAP", "sub/ABC.MAP", "A\\B.MAP", ".MAP", "C:X.MAP", tooLong.c_str()}) {
        std::strcpy(shortFileName, name);
        hero.message.clear();
        frame({.typed = 19, .control = true});
        EXPECT_EQ(hero.message, "MAP COULD NOT BE SAVED") << name;
        EXPECT_EQ(editor.saved, 0) << name;
        EXPECT_STREQ(shortFileName, name) << "the content keeps its name";
    }
    // A file count of 0 shows that none of the names reached the cloud.
    EXPECT_EQ(SteamRemoteStorage()->GetFileCount(), 0);
}

TEST_F(DiskTabTest, ListedNamesGiveBothFileNamesWithinTheirWidths)
{
    setEditorFileNames("maps/ABC.MAP");
    EXPECT_STREQ(contentFileName, "maps/ABC.MAP");
    EXPECT_STREQ(shortFileName, "ABC.MAP");
    const std::string longName = "workshop/" + std::string(40, 'X') + ".MAP";
    // The content name is cut to 31 of its 53 characters (9 + 40 + 4). The short name keeps all 44
    // characters after "workshop/".
    setEditorFileNames(longName.c_str());
    EXPECT_EQ(std::strlen(contentFileName), 31u);
    EXPECT_EQ(std::string(shortFileName), std::string(40, 'X') + ".MAP");
    // A null pointer empties both names.
    setEditorFileNames(nullptr);
    EXPECT_STREQ(contentFileName, "");
    EXPECT_STREQ(shortFileName, "");
}

TEST_F(DiskTabTest, DeleteNeedsTheWordAndTheListedName)
{
    open(EDITOR_MAP, EDITOR_TAB_DISK);
    saveAs("GONE");
    // Deleting at 300,6 also needs contentFileName, which saveAs leaves empty. So the right word
    // alone is refused and the file stays.
    clickFull(300, 6);
    answerPopup("DELETE");
    frame();
    EXPECT_EQ(hero.message, "ERROR: MAP COULD NOT\\;;;;;;;BE DELETED") << "a new file has no listed name yet";
    EXPECT_TRUE(gaming.cloudExists("maps/GONE.MAP"));

    std::strcpy(contentFileName, "maps/GONE.MAP");
    clickFull(300, 6);
    // With the listed name set, a wrong word still keeps the file, and the lower-case "delete" is
    // accepted.
    answerPopup("NOPE");
    frame();
    EXPECT_TRUE(gaming.cloudExists("maps/GONE.MAP"));
    clickFull(300, 6);
    answerPopup("delete");
    // Counting from 0 shows the deletion adds exactly one pause.
    hero.pauses = 0;
    frame();
    EXPECT_FALSE(gaming.cloudExists("maps/GONE.MAP"));
    EXPECT_EQ(hero.message, "MAP HAS BEEN DELETED");
    EXPECT_EQ(hero.pauses, 1);
    EXPECT_STREQ(shortFileName, "");
    EXPECT_STREQ(contentFileName, "");
    // With both names emptied by the deletion, the button opens no popup.
    clickFull(300, 6);
    EXPECT_FALSE(textInput.active) << "nothing to delete without a file name";
}

TEST_F(DiskTabTest, CharacterAndTilesetSaveAndLoadBack)
{
    open(EDITOR_CHARACTER, EDITOR_TAB_DISK);
    currentCharacter.setPixel(3, 3, 2, 0xFF123456u);
    // The click at 40,296 sets adultContent. The reset at 819 shows that the value read back came
    // from the file.
    clickFull(40, 296);
    EXPECT_EQ(currentCharacter.adultContent, 1);
    saveAs("HERO");
    EXPECT_STREQ(shortFileName, "HERO.CHR");
    currentCharacter.clear();
    currentCharacter.adultContent = 0;
    ASSERT_TRUE(currentCharacter.load("chars/HERO.CHR", CONTENT_SOURCE_CLOUD, 0xFF, 0));
    EXPECT_EQ(currentCharacter.getPixel(3, 3, 2), 0xFF123456u);
    EXPECT_EQ(currentCharacter.adultContent, 1);

    open(EDITOR_TILESET, EDITOR_TAB_DISK);
    customTileset.setPixel(4, 4, TILE_LADDER, 0xFF00AA00u);
    // With an empty short name, Ctrl+S asks for a name the way save-as does.
    shortFileName[0] = 0;
    frame({.typed = 19, .control = true});
    answerPopup("TILES");
    frame();
    EXPECT_STREQ(shortFileName, "TILES.BKG");
    customTileset.setPixel(4, 4, TILE_LADDER, 0);
    ASSERT_TRUE(customTileset.load("tilesets/TILES.BKG", CONTENT_SOURCE_CLOUD, 0));
    EXPECT_EQ(customTileset.getPixel(4, 4, TILE_LADDER), 0xFF00AA00u);
}

TEST_F(DiskTabTest, MapHeroSkinChoiceKeepsTheMapsFileNames)
{
    open(EDITOR_MAP, EDITOR_TAB_DISK);
    std::strcpy(shortFileName, "ABC.MAP");
    std::strcpy(contentFileName, "maps/ABC.MAP");
    // Ticking at 40,312 sets the flag and opens menu page 10 over the cloud list. The names left
    // by the picked character must not replace the map's own names.
    clickFull(40, 312);
    EXPECT_EQ(worldMap.flags, MAP_OWN_HERO_SKIN);
    EXPECT_EQ(skinChoicePending, 1);
    EXPECT_EQ(hero.menuPage, 10);
    EXPECT_EQ(hero.menuListSource, CONTENT_SOURCE_CLOUD);
    // The character picked in the menu sets the names of the character file.
    std::strcpy(shortFileName, "HERO.CHR");
    std::strcpy(contentFileName, "chars/HERO.CHR");
    // Closing the menu (-1) makes the next frame restore the map's names and set customHeroSkin.
    hero.menuPage = -1;
    frame();
    EXPECT_STREQ(shortFileName, "ABC.MAP");
    EXPECT_STREQ(contentFileName, "maps/ABC.MAP");
    EXPECT_EQ(customHeroSkin, 1);
    // The second click unticks: the flags drop to 0 at once, and customHeroSkin follows on the
    // next frame.
    clickFull(40, 312);
    EXPECT_EQ(worldMap.flags, 0);
    EXPECT_EQ(hero.menuPage, -1) << "unticking opens no menu";
    frame();
    EXPECT_EQ(customHeroSkin, 0);
}

TEST_F(DiskTabTest, TitleAndDescriptionFields)
{
    open(EDITOR_MAP, EDITOR_TAB_DISK);
    const Mouse title = atFull(200, 94), description = atFull(200, 200);
    // The text is upper-cased, leading and doubled spaces are dropped, and "!" is dropped, which
    // gives "MY MAP".
    typeInto(title, " my  map!");
    EXPECT_STREQ(worldMap.title, "MY MAP") << "no leading or double space, no signs";
    // "MY MAP" is 6 characters, so only 16 of the 26 letters fit before the limit of 22.
    typeInto(title, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(std::strlen(worldMap.title), 22u);
    // Typed 8 (backspace) removes one character.
    frame({.mouse = title, .typed = 8});
    EXPECT_EQ(std::strlen(worldMap.title), 21u);
    typeInto(atFull(300, 300), "Q");
    EXPECT_EQ(std::strlen(worldMap.title), 21u) << "typing elsewhere leaves the title";

    // Unlike the title, the description keeps commas, parentheses and question marks.
    typeInto(description, "a line, (ok)?");
    EXPECT_STREQ(worldMap.description, "A LINE, (OK)?");
    // "A LINE, (OK)?" is 13 characters, so only 14 of the 31 digits fit in the 27-character line.
    typeInto(description, "0123456789012345678901234567890");
    EXPECT_EQ(std::strlen(worldMap.description), 27u) << "a line holds 27 characters";
    for (int i = 0; i < 10; i++)
        frame({.mouse = description, .typed = 13});
    int lines = 1;
    for (const char* p = worldMap.description; *p; p++)
        lines += *p == '\r';
    EXPECT_EQ(lines, 8);
}

TEST_F(DiskTabTest, PublishingGoesToTheLocalWorkshopWithAPreview)
{
    open(EDITOR_MAP, EDITOR_TAB_DISK);
    worldMap.block(120, 30) = BLOCK_LADDER;
    // Publishing at 40,368 checks the title, then the description, then the saved file, and
    // reports the first one missing.
    clickFull(40, 368);
    EXPECT_EQ(hero.message, "TITLE IS REQUIRED");
    std::strcpy(worldMap.title, "CASTLE");
    clickFull(40, 368);
    EXPECT_EQ(hero.message, "DESCRIPTION IS REQUIRED");
    std::strcpy(worldMap.description, "A CASTLE");
    clickFull(40, 368);
    EXPECT_EQ(hero.message, "MAP MUST BE SAVED FIRST");

    saveAs("CASTLE");
    clickFull(40, 368);
    // The status is already 1 right after the click, before any frame runs.
    EXPECT_EQ(gaming.getUploadStatus(), 1);
    bool busySeen = false;
    // busySeen records whether any frame saw upload state 1 or 6.
    framesUntilUploaded([&] { busySeen |= gaming.workshop.uploadState == 1 || gaming.workshop.uploadState == 6; });
    ASSERT_EQ(hero.message, "MAP SUCCESSFULLY UPLOADED");
    EXPECT_TRUE(busySeen);
    ASSERT_GT(worldMap.publishedId, 0);

    steamlocal::ItemMeta meta;
    const char* root = std::getenv("LUMA_STEAM_ROOT");
    ASSERT_NE(root, nullptr);
    // The store is read straight from LUMA_STEAM_ROOT, apart from the editor's own client.
    steamlocal::WorkshopStore store(root);
    ASSERT_TRUE(store.load(PublishedFileId_t(worldMap.publishedId), meta));
    EXPECT_EQ(meta.title, "CASTLE");
    EXPECT_EQ(meta.description, "A CASTLE");
    EXPECT_EQ(meta.previewName, "preview_map.png");
    std::string content;
    ASSERT_TRUE(store.readContent(meta, content));
    EXPECT_FALSE(content.empty());

    // The file saved again after publishing carries the new id.
    const int32_t id = worldMap.publishedId;
    worldMap.clear();
    ASSERT_TRUE(worldMap.load("maps/CASTLE.MAP", 1, 0));
    EXPECT_EQ(worldMap.publishedId, id);
    EXPECT_EQ(worldMap.block(120, 30), BLOCK_LADDER);

    // Published before: the same item is updated, no new one appears.
    const size_t itemsBefore = store.items(meta.app).size();
    std::strcpy(worldMap.title, "CASTLE TWO");
    frame({.typed = 19, .control = true});
    ASSERT_EQ(editor.saved, 1);
    clickFull(40, 368);
    // Clearing the old success message makes the loop wait for the second upload instead of ending
    // at once.
    hero.message.clear();
    framesUntilUploaded();
    ASSERT_EQ(hero.message, "MAP SUCCESSFULLY UPLOADED");
    EXPECT_EQ(worldMap.publishedId, id);
    ASSERT_TRUE(store.load(PublishedFileId_t(id), meta));
    EXPECT_EQ(meta.title, "CASTLE TWO");
    EXPECT_EQ(store.items(meta.app).size(), itemsBefore);
}

// Another program holding the Workshop store (workshop/lock): the editor goes on drawing its frames,
// the upload in progress, and the map is published once the store is free.
TEST_F(DiskTabTest, PublishingWhileAnotherProgramHoldsTheWorkshopStoreEndsOnceItIsFree)
{
    const char* root = std::getenv("LUMA_STEAM_ROOT");
    ASSERT_NE(root, nullptr);
    const std::string storeLock = std::string(root) + "/workshop/lock";
    // The workshop folder must exist before the holder can create and lock the file in it.
    ASSERT_TRUE(steamlocal::makeFolders(std::string(root) + "/workshop"));
    open(EDITOR_MAP, EDITOR_TAB_DISK);
    std::strcpy(worldMap.title, "HELD");
    std::strcpy(worldMap.description, "PUBLISHED BESIDE A HELD STORE");
    saveAs("HELD");
    Process holder;
    // It lets go by itself after a while: an upload that waits for it fails the test, not hangs it.
    ASSERT_TRUE(holdLock(holder, storeLock, 30));
    clickFull(40, 368);
    // Each of the 30 frames must still show the uploading text at 64,80. This shows the editor
    // keeps drawing while the lock is held.
    for (int i = 0; i < 30; i++) {
        gaming.runCallbacks();
        frame();
        ASSERT_EQ(textAt(64, 80), "UPLOADING MAP...") << "frame " << i;
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    EXPECT_TRUE(holder.running() && fileIsLocked(storeLock)) << "every frame was drawn while the store was held";
    EXPECT_EQ(gaming.workshop.uploadState, 1);

    // Killing the holder frees the lock, and the upload that was waiting then completes.
    holder.kill();
    framesUntilUploaded();
    ASSERT_EQ(hero.message, "MAP SUCCESSFULLY UPLOADED");
    steamlocal::ItemMeta meta;
    ASSERT_TRUE(steamlocal::WorkshopStore(root).load(PublishedFileId_t(worldMap.publishedId), meta));
    EXPECT_EQ(meta.title, "HELD");
    EXPECT_EQ(meta.previewName, "preview_map.png");
}

} // namespace
