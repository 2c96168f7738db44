// The editor's DISK tab and save keys: saving under a typed name, copies, deletion, the title and
// description fields, the character's adult-content flag, the map's own hero skin, and publishing
// on the Workshop with a preview picture.
#include "engine/steam/gaming.h"
#include "game/core/menu_widgets.h"
#include "game/core/sound_manager.h"
#include "game/core/text.h"
#include "game/editor/editor.h"
#include "game/editor/editor_draw.h"
#include "game/editor/editor_links.h"
#include "game/editor/editor_state.h"
#include "game/world/character.h"
#include "game/world/content_storage.h"
#include "game/world/map.h"
#include "game/world/map_list.h"
#include "game/world/tileset.h"

#include <cstdio>
#include <cstring>

// A name waiting for performPendingSave; a request made during a frame is saved later in that same
// frame by update or updateDiskTab.
char pendingSaveName[140];
int pendingSave;

namespace {

// Typed-length limits; drawTextFields also cuts the buffers at 31 and 255.
constexpr int TITLE_MAX = 22;
constexpr int DESCRIPTION_MAX = 223;
constexpr int DESCRIPTION_LINE_MAX = 27;
constexpr int DESCRIPTION_LINES = 8;
// A file name (without folder) that may become a cloud name.
constexpr int FILE_NAME_MAX = 63;

// Any kind other than character or tileset gets the map's text.
const char* byKind(const char* map, const char* character, const char* tileset)
{
    return editor.kind == EDITOR_CHARACTER ? character : editor.kind == EDITOR_TILESET ? tileset : map;
}

// Points into the live content, so edits change that content directly.
char* editedTitle()
{
    return editor.kind == EDITOR_CHARACTER ? currentCharacter.title
           : editor.kind == EDITOR_TILESET ? customTileset.title
                                                : worldMap.title;
}

char* editedDescription()
{
    return editor.kind == EDITOR_CHARACTER ? currentCharacter.description
           : editor.kind == EDITOR_TILESET ? customTileset.description
                                                : worldMap.description;
}

int32_t& editedPublishedId()
{
    return editor.kind == EDITOR_CHARACTER ? currentCharacter.publishedId
           : editor.kind == EDITOR_TILESET ? customTileset.publishedId
                                                : worldMap.publishedId;
}

// File names reach the cloud as names of their own: no folder, no control character, bounded.
bool plainFileName(const char* name)
{
    // Example: 'A/B' and '.X' are refused, and so is any name of 64 characters or more.
    const size_t n = std::strlen(name);
    if (n == 0 || n > FILE_NAME_MAX || name[0] == '.')
        return false;
    for (size_t i = 0; i < n; i++) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 32 || c == 127 || c == '/' || c == '\\' || c == ':')
            return false;
    }
    return true;
}

// Prefixes the kind's folder, so a character's 'HERO.CHR' becomes 'chars/HERO.CHR'; a longer
// result is cut at capacity.
void cloudNameOf(char* out, int capacity, const char* fileName)
{
    std::snprintf(out, size_t(capacity), kindFolderPattern(editor.kind), fileName);
}

// The name is copied, so the caller's buffer may change afterwards.
void requestSave(const char* name)
{
    tools.copyString(pendingSaveName, int(sizeof pendingSaveName), name);
    pendingSave = 1;
}

void askForName(const char* prompt, const char* initial)
{
    textInput.open(prompt, POPUP_FILE_NAME, initial);
}

unsigned buttonColour(int x, int y, int w, int h, unsigned normal)
{
    return editorHovered(x, y, w, h) ? 0xFFFF00 : normal;
}

void uploadPreview()
{
    const char* preview = nullptr;
    // A map may name its own picture; other kinds always make theirs.
    if (editor.kind == EDITOR_MAP && worldMap.previewName[0])
        preview = worldMap.previewName;
    else if (editor.kind == EDITOR_CHARACTER)
        preview = currentCharacter.savePreview();
    else if (editor.kind == EDITOR_TILESET)
        preview = customTileset.savePreview();
    else
        preview = worldMap.savePreview();
    // A missing or refused picture ends the upload with status 7, reported in the next frame.
    gaming.uploadPreview(preview, shortFileName, editedPublishedId());
}

// On 3 the new published id is stored and the content is saved again before the preview goes up; 5
// goes straight to the preview.
void reportUpload(int status)
{
    switch (status) {
    case 2: editorPostMessage(byKind("MAP COULD NOT BE UPLOADED", "CHAR COULD NOT BE UPLOADED", "TILESET COULD NOT BE UPLOADED")); break;
    case 3:
        editedPublishedId() = gaming.getPublishedId();
        {
            // The second save keeps the new id in the file; it does not count as the player's save.
            const int wasSaved = editor.saved;
            saveEditedContent(shortFileName);
            editor.saved = wasSaved;
        }
        uploadPreview();
        break;
    case 4: editorPostMessage(byKind("MAP COULD NOT BE UPDATED", "CHAR COULD NOT BE UPDATED", "TILESET COULD NOT BE UPDATED")); break;
    case 5: uploadPreview(); break;
    case 7: editorPostMessage("PREVIEW COULD NOT BE UPLOADED"); break;
    case 8:
        // The backslash puts the longer tileset message on two lines.
        editorPostMessage(byKind("MAP SUCCESSFULLY UPLOADED", "CHAR SUCCESSFULLY UPLOADED", "TILESET SUCCESSFULLY\\UPLOADED"));
        break;
    default: break;
    }
}

void startUpload(int status)
{
    // The checks run in this order, so only the first one that fails is reported. Copies reach
    // publishing with id 0 because updateSaveKeys cleared the ids.
    if (status != 0) {
        editorPostMessage("ANOTHER FILE IS BEING UPLOADED");
        return;
    }
    if (!editedTitle()[0]) {
        editorPostMessage("TITLE IS REQUIRED");
        return;
    }
    if (!editedDescription()[0]) {
        editorPostMessage("DESCRIPTION IS REQUIRED");
        return;
    }
    if (!editor.saved) {
        editorPostMessage(byKind("MAP MUST BE SAVED FIRST", "CHARACTER MUST BE SAVED FIRST", "TILESET MUST BE SAVED FIRST"));
        return;
    }
    char file[256];
    cloudNameOf(file, sizeof file, shortFileName);
    gaming.publishWorkshopItem(file, editedTitle(), editedDescription(), editedPublishedId(), kindWorkshopTag(editor.kind));
}

int upperCase(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

void editTitle(char* title, int typed)
{
    const int n = int(std::strlen(title));
    // 8 is backspace.
    if (typed == 8) {
        if (n > 0)
            title[n - 1] = 0;
        return;
    }
    const int c = upperCase(typed);
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    // A space is refused at the start and after another space, so titles never hold leading or
    // doubled spaces: 'AB' followed by two spaces gives 'AB '.
    const bool space = c == ' ' && n > 0 && title[n - 1] != ' ';
    if (n < TITLE_MAX && (letter || space)) {
        title[n] = char(c);
        title[n + 1] = 0;
    }
}

void editDescription(char* text, int typed)
{
    const int n = int(std::strlen(text));
    if (typed == 8) {
        if (n > 0)
            text[n - 1] = 0;
        return;
    }
    // Counts the lines and the length of the last one: HELLO, a carriage return, then WORLD gives
    // 2 lines and 5.
    int lines = 1, lastLine = 0;
    for (int i = 0; i < n; i++) {
        if (text[i] == '\\' || text[i] == '\r')
            lines++, lastLine = 0;
        else
            lastLine++;
    }
    // Enter (13) adds a carriage return while there are fewer than 8 lines. It may pass
    // DESCRIPTION_MAX but stays below 255, the last index drawTextFields keeps.
    if (typed == 13) {
        if (lines < DESCRIPTION_LINES && n < 255) {
            text[n] = '\r';
            text[n + 1] = 0;
        }
        return;
    }
    const int c = upperCase(typed);
    // The c check is needed because strchr also finds the terminating null, so 0 would otherwise
    // pass.
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (c && std::strchr(" .-,!():?@", c));
    if (allowed && n < DESCRIPTION_MAX && lastLine < DESCRIPTION_LINE_MAX) {
        text[n] = char(c);
        text[n + 1] = 0;
    }
}

void drawWithCursor(const char* text, int size, int x, int y, bool hovered)
{
    char shown[260];
    // Shows at most size bytes and appends '&' as the cursor while the blink is on.
    std::snprintf(shown, sizeof shown, "%.*s%s", size, text, hovered && tools.blink(0.5f, 0.5f) ? "&" : "");
    drawText(shown, x, y, 0, 0x2020FF, 0);
}

// The key typed for the text fields: none while the message box is open, which the key answers.
int typedIntoField() { return editorLinks.messageOpen && editorLinks.messageOpen() ? 0 : typedCharacter(); }

void drawTextFields()
{
    const int typed = typedIntoField();
    drawText("FILE:", 8, 32, 0, 0xFFFFFF, 0);
    drawText(shortFileName, 56, 32, 0, 0x4040FF, 0);

    drawText("TITLE:", 6, 44, 0, 0xFFFFFF, 0);
    const bool titleHovered = editorHovered(112, 84, 372, 20);
    drawRectOutline(110, 82, 376, 24, titleHovered ? 0xFFFF00 : 0x000080, 2);
    char* title = editedTitle();
    // Cut on every frame before editing, so editing and drawing see at most 31 bytes.
    title[31] = 0;
    if (titleHovered && typed)
        editTitle(title, typed);
    drawWithCursor(title, 31, 56, 44, titleHovered);

    drawText("DESCRIPTION:", 8, 56, 0, 0xFFFFFF, 0);
    // Hover boxes use twice the text's coordinates: the title text at (56, 44) lies in the box at
    // (112, 84).
    const bool descriptionHovered = editorHovered(32, 132, 452, 132);
    drawRectOutline(30, 130, 456, 136, descriptionHovered ? 0xFFFF00 : 0x000080, 2);
    char* description = editedDescription();
    description[255] = 0;
    if (descriptionHovered && typed)
        editDescription(description, typed);
    drawWithCursor(description, 255, 16, 68, descriptionHovered);
}

void tickBox(int ticked, int y, const char* text)
{
    // Image 303 is drawn when ticked and 302 when not. The click areas sit at twice y, so a box at
    // y 144 is clicked at 288.
    miscImageLogical(ticked ? 303 : 302, 16, float(y));
    drawText(text, 32, y, 0, ticked ? 0xFFFFFF : 0xA0A0A0, 0);
}

// The map's own hero skin; 1 when the character menu was opened and the frame ends.
int updateHeroSkinBox()
{
    // The file names kept before the skin's character menu opened are put back.
    if (skinChoicePending) {
        tools.copyString(shortFileName, int(sizeof shortFileName), keptShortFileName);
        tools.copyString(contentFileName, int(sizeof contentFileName), keptContentFileName);
        skinChoicePending = 0;
    }
    // customHeroSkin follows the map flag on every frame.
    customHeroSkin = (worldMap.flags & MAP_OWN_HERO_SKIN) ? 1 : 0;
    tickBox(customHeroSkin, 152, "USE CUSTOM HERO SKIN");
    if (!editorClicked(32, 304, 16, 16))
        return 0;
    worldMap.flags ^= MAP_OWN_HERO_SKIN;
    // Unticking only clears the flag. Ticking keeps the file names and opens menu 10 from the
    // cloud.
    if (!(worldMap.flags & MAP_OWN_HERO_SKIN))
        return 0;
    tools.copyString(keptShortFileName, int(sizeof keptShortFileName), shortFileName);
    tools.copyString(keptContentFileName, int(sizeof keptContentFileName), contentFileName);
    skinChoicePending = 1;
    editorOpenMenu(10, 0, CONTENT_SOURCE_CLOUD, 0, 1);
    return 1;
}

// 1 when a menu was opened and the frame ends.
int updateButtons()
{
    const unsigned blue = 0x95AAFE;
    editorImage(69, 0, 0, 2, buttonColour(0, 0, 92, 32, blue));
    if (editorClicked(0, 0, 92, 32)) {
        if (editor.kind == EDITOR_MAP) {
            mapList.scan(CONTENT_SOURCE_CLOUD);
            // Maps scan the cloud list before their menu opens; characters and tilesets open menus
            // 10 and 15.
            editorOpenMenu(8, 1, 0, 0, 1);
        } else if (editor.kind == EDITOR_CHARACTER) {
            editorOpenMenu(10, 0, CONTENT_SOURCE_CLOUD, 0, 1);
        } else {
            editorOpenMenu(15, 0, CONTENT_SOURCE_CLOUD, 0, 1);
        }
        return 1;
    }
    // The save button turns green once the content is saved.
    editorImage(68, 96, 0, 2, buttonColour(96, 0, 92, 32, editor.saved ? 0x00FF00 : blue));
    if (editorClicked(96, 0, 92, 32)) {
        // With a name the save happens this frame. Without one the player is asked, and the save
        // happens when updateSaveKeys sees the accepted name.
        if (shortFileName[0]) {
            requestSave(shortFileName);
        } else {
            copyRequested = 0;
            askForName("ENTER NAME OF FILE:", "");
        }
    }
    editorImage(86, 200, 0, 2, buttonColour(200, 0, 92, 32, blue));
    if (editorClicked(200, 0, 92, 32)) {
        // Duplicating clears the name, so the next accepted name saves a copy, and the delete
        // button greys out meanwhile.
        copyRequested = 1;
        shortFileName[0] = 0;
        askForName("ENTER NAME OF\\DUPLICATED FILE:", "");
    }
    const bool canDelete = shortFileName[0] != 0;
    editorImage(87, 292, 0, 2, canDelete ? buttonColour(292, 0, 50, 14, blue) : 0x606060);
    if (canDelete && editorClicked(292, 0, 50, 14))
        textInput.open("TYPE 'DELETE' TO DELETE IT", POPUP_DELETE, "");
    return 0;
}

void updateDeletion()
{
    // Only the exact upper-case word DELETE confirms the deletion.
    if (!textInput.wasAccepted(POPUP_DELETE) || std::strcmp(textInput.text, "DELETE") != 0)
        return;
    // On success the file names, the custom tileset and the undo snapshot are all dropped.
    if (gaming.cloudDelete(contentFileName)) {
        shortFileName[0] = 0;
        contentFileName[0] = 0;
        editorSetMessagePausing(byKind("MAP HAS BEEN DELETED", "CHARACTER HAS BEEN DELETED", "TILESET HAS BEEN DELETED"));
        customTileset.clear();
        editorForgetUndo();
    } else {
        soundManager.playSfx(SFX_REFUSED);
        // The ';' bytes are empty cells in drawText, which indent the second line.
        editorSetMessagePausing(byKind("ERROR: MAP COULD NOT\\;;;;;;;BE DELETED", "ERROR: CHARACTER COULD NOT\\;;;;;;;BE DELETED",
                                       "ERROR: TILESET COULD NOT\\;;;;;;;BE DELETED"));
    }
}

} // namespace

const char* kindFolderPattern(int kind)
{
    return kind == EDITOR_CHARACTER ? "chars/%s" : kind == EDITOR_TILESET ? "tilesets/%s" : "maps/%s";
}

const char* kindWorkshopTag(int kind)
{
    return kind == EDITOR_CHARACTER ? "character" : kind == EDITOR_TILESET ? "tileset" : "map";
}

// Works on a local copy, so name may be shortFileName itself. If the name is not plain or the save
// fails, it posts a message and leaves saved unchanged; on success shortFileName becomes the saved
// name.
int saveEditedContent(const char* name)
{
    char file[140];
    tools.copyString(file, int(sizeof file), name);
    int ok = 0;
    if (plainFileName(file)) {
        if (editor.kind == EDITOR_CHARACTER)
            ok = currentCharacter.save(file);
        else if (editor.kind == EDITOR_TILESET)
            ok = customTileset.save(file);
        else
            ok = worldMap.save(file, 1);
    }
    if (!ok) {
        editorPostMessage(byKind("MAP COULD NOT BE SAVED", "CHAR COULD NOT BE SAVED", "TILESET COULD NOT BE SAVED"));
        return 0;
    }
    editor.saved = 1;
    soundManager.playSfx(SFX_MENU_ACCEPT);
    tools.copyString(shortFileName, int(sizeof shortFileName), file);
    return 1;
}

void setEditorFileNames(const char* listedName)
{
    if (!listedName) {
        shortFileName[0] = contentFileName[0] = 0;
        return;
    }
    tools.copyString(contentFileName, int(sizeof contentFileName), listedName);
    const char* slash = std::strrchr(listedName, '/');
    tools.copyString(shortFileName, int(sizeof shortFileName), slash ? slash + 1 : listedName);
}

void performPendingSave()
{
    if (!pendingSave)
        return;
    // Cleared before saving so a failed save is not tried again on every frame.
    pendingSave = 0;
    saveEditedContent(pendingSaveName);
}

void t_editor::updateSaveKeys()
{
    // 19 is the character that Ctrl+S types.
    if (controlHeld() && typedCharacter() == 19) {
        if (shortFileName[0]) {
            requestSave(shortFileName);
        } else {
            copyRequested = 0;
            askForName("ENTER NAME OF FILE:", shortFileName);
        }
    }
    if (!textInput.wasAccepted(POPUP_FILE_NAME))
        return;
    char name[140];
    // Adds the kind's extension and then its folder: a map typed as 'FOO' checks 'maps/FOO.MAP'.
    fileNameForKind(name, textInput.text);
    char cloudName[160];
    cloudNameOf(cloudName, sizeof cloudName, name);
    // A name that already exists in the cloud is refused rather than written over.
    if (gaming.cloudExists(cloudName)) {
        soundManager.playSfx(SFX_REFUSED);
        editorSetMessageText("ERROR: FILENAME ALREADY\\;;;;;;;EXISTS");
        return;
    }
    // A copy must publish as a new item, so all three published ids are cleared.
    if (copyRequested) {
        worldMap.publishedId = 0;
        currentCharacter.publishedId = 0;
        customTileset.publishedId = 0;
    }
    copyRequested = 0;
    requestSave(name);
}

int t_editor::updateDiskTab(int uploadStatus)
{
    hideRoom = 1;
    editorFillRectLogical(0, 48, 512, 384, 0x000000);
    // Returns before drawing the rest when a menu was opened.
    if (updateButtons())
        return 1;
    // Saves what the buttons requested this frame, before deletion and upload reporting.
    performPendingSave();
    updateDeletion();
    reportUpload(uploadStatus);
    editorImage(76, 0, 352, 2, buttonColour(0, 352, 92, 32, 0x95AAFE));
    if (editorClicked(0, 352, 92, 32))
        startUpload(uploadStatus);
    drawTextFields();
    if (kind == EDITOR_CHARACTER) {
        tickBox(currentCharacter.adultContent != 0, 144, "ADULT CONTENT");
        if (editorClicked(32, 288, 16, 16))
            currentCharacter.adultContent = !currentCharacter.adultContent;
    } else if (kind == EDITOR_MAP) {
        if (updateHeroSkinBox())
            return 1;
    }
    return 0;
}
