#pragma once
// The player's settings: the globals the options menu changes directly, the default bindings of
// the 13 actions, the troll-message sets and the settings file "config_lumabrook.bin".

class tv_file;

constexpr int SETTINGS_VERSION = 3;
constexpr int SETTINGS_FILE_SIZE_V3 = 276;
constexpr int BINDING_SLOTS = 16;
constexpr int TROLL_MESSAGES = 8;
constexpr int TROLL_MESSAGE_SIZE = 16;
constexpr int LANGUAGES = 5;
// The largest zoom the start-up fit tries; a saved zoom above it comes from a damaged file.
constexpr int MAX_ZOOM = 8;

extern const char* const settingsFileName;

// What the last read of the settings file found, so that the player can be told of a damaged one.
enum t_settingsFileState {
    SETTINGS_FILE_WHOLE,         // read whole, every value in range
    SETTINGS_FILE_MISSING,       // no file: a first start
    SETTINGS_FILE_UNREADABLE,    // empty, or no opening tag: nothing of it was used
    SETTINGS_FILE_CUT,           // cut short or closing tag wrong: only the screen and sound values kept
    SETTINGS_FILE_OUT_OF_RANGE,  // whole, but values no game writes were brought into range
};
extern t_settingsFileState settingsFileState;

extern int language;
extern int fullScreen;
extern int musicVolume;
extern int sfxVolume;
extern int filter;
extern int keys[BINDING_SLOTS];
extern int padButtons[BINDING_SLOTS];
extern char trollMessages[TROLL_MESSAGES][TROLL_MESSAGE_SIZE];

extern const char* const defaultTrollMessages[TROLL_MESSAGES];
extern const char* const twitchTrollMessages[TROLL_MESSAGES];

struct t_config {
    int showTimer;
    int loadFromPad;
    // 1 while the last save did not reach the cloud (a full disk, say), with the system's error
    // number of that write (0 when it gave none): the game says so and saves again.
    int unsaved;
    int saveError;

    void reset();
    void setDefaultControls();
    // Swaps untouched slots between the ordinary and the Twitch-mode set (English only).
    void applyTwitchModeMessages(int twitchMode);

    // Reads the settings from the Steam Cloud: 1 when a complete settings file was read, else 0
    // with the defaults.
    int load();
    // Writes the settings to the Steam Cloud (unpacked); a failed write sets unsaved.
    void save();

    // Reads a settings file already opened for reading (after reset by the caller): 1 when the
    // whole file with its closing tag was read, else 0 with the defaults of a damaged file.
    // Sets settingsFileState.
    int readFrom(tv_file& file);
    // Reads a settings file held in memory: reset, then readFrom. 0 for a null block.
    int readBlock(const void* block, int size);
    // Writes the whole file (current version) into a file opened for writing.
    void writeTo(tv_file& file);

    // Values from a damaged or foreign file are brought into the ranges the game can use; 1 when
    // any had to change.
    int clampValues();
};

extern t_config config;
