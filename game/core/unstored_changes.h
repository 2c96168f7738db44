#pragma once
// What the player did that is not on disk yet: unlocked achievements that the Steam client could
// not store (another program holds the user's files, a full disk) and settings the cloud refused.
// Both are kept and stored again; the player is told in the rows of the interface text table below.

constexpr int UNSTORED_ACHIEVEMENTS = 1;
constexpr int UNSTORED_SETTINGS = 2;

// Which of the two are not stored now (a mask of the above).
int unstoredChanges();

// Said once when a store fails, and at QUIT while they are not stored; the Steam client's reason
// follows the achievements' row.
constexpr int ROW_ACHIEVEMENTS_NOT_STORED = 118;
constexpr int ROW_SETTINGS_NOT_SAVED = 119;
// At QUIT, after what is not stored.
constexpr int ROW_QUIT_AGAIN = 120;
