#pragma once
// What the player did that is not on disk yet: unlocked achievements that the Steam client could
// not store (another program holds the user's files, a full disk) and settings the cloud refused.
// Both are kept and stored again; the player is told in the texts here (storage_texts.txt).

constexpr int UNSTORED_ACHIEVEMENTS = 1;
constexpr int UNSTORED_SETTINGS = 2;

// Which of the two are not stored now (a mask of the above).
int unstoredChanges();

// Rows of the storage text table.
enum t_storageText {
    STORAGE_ACHIEVEMENTS_FAILED,   // said once when a store fails
    STORAGE_SETTINGS_FAILED,
    STORAGE_ACHIEVEMENTS_UNSTORED, // said when the player quits before they are stored
    STORAGE_SETTINGS_UNSTORED,
    STORAGE_QUIT_AGAIN,
    STORAGE_TEXT_ROWS
};

// A row in the current language, as the game's text bytes.
const char* storageText(int row);
