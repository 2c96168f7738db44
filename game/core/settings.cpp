/*
 * Keeps the player's settings and moves them to and from the Steam Cloud file. Settings live in
 * globals the menus change directly and in t_config. load and readBlock reset to the defaults,
 * then readFrom reads the tagged, versioned fields, clampValues forces them into range and
 * settingsFileState records what was found. save serializes everything through writeTo into a
 * memory block and sends it to the cloud, leaving unsaved and saveError for the caller to report.
 */
#include "game/core/settings.h"

#include "engine/files/file.h"
#include "engine/memory/memory.h"
#include "engine/steam/gaming.h"
#include "engine/util/tools.h"
#include "game/core/app_globals.h"

#include <cerrno>
#include <cstring>

const char* const settingsFileName = "config_lumabrook.bin";
t_settingsFileState settingsFileState = SETTINGS_FILE_MISSING;

int language = 0;
int fullScreen = 0;
int musicVolume = 10;
int sfxVolume = 10;
int filter = 2;
int keys[BINDING_SLOTS] = {};
int padButtons[BINDING_SLOTS] = {};
char trollMessages[TROLL_MESSAGES][TROLL_MESSAGE_SIZE] = {};

t_config config;

const char* const defaultTrollMessages[TROLL_MESSAGES] = {
    "HA,HA!", "MISSED IT!", "SPEEDRUN!", "ARGH!", "THAT WAS CLOSE", ":-P", "XD", "BOO!"};
const char* const twitchTrollMessages[TROLL_MESSAGES] = {
    "YOU JERK!", "KAPPA", "FAILFISH", "POGCHAMP", "SWIFTRAGE", "PLS LOVE ME!", "I HATE TROLLS",
    "PRAISE THE SUN"};

namespace {

const int defaultKeys[10] = {39, 37, 38, 40, 38, 32, 67, 88, 83, 76};
const int defaultPad[13] = {1, 0, 2, 3, 22, 24, 23, 25, 12, 13, 22, 23, 16};

void setMessage(int slot, const char* text)
{
    tools.copyString(trollMessages[slot], TROLL_MESSAGE_SIZE, text);
}

// A value the file holds; a file cut before it leaves the value the game had (a silent game from
// volumes the file never held would be a loss).
void readSetting(tv_file& file, int& into)
{
    // The byte is signed: a stored 0xFF reads as -1, which clampValues then raises to 0 for a
    // volume.
    int8_t value = 0;
    if (file.read(&value, 1) == 1)
        into = value;
}

// Version 0 stored only the first four bindings of each table.
int bindingCount(int version) { return version == 0 ? 4 : BINDING_SLOTS; }

} // namespace

void t_config::setDefaultControls()
{
    for (int i = 0; i < 10; i++)
        keys[i] = defaultKeys[i];
    for (int i = 0; i < 13; i++)
        padButtons[i] = defaultPad[i];
}

void t_config::reset()
{
    showTimer = 0;
    for (int i = 0; i < 8; i++)
        keys[i] = padButtons[i] = 0;
    setDefaultControls();
    for (int i = 0; i < TROLL_MESSAGES; i++)
        setMessage(i, defaultTrollMessages[i]);
    loadFromPad = 1;
}

void t_config::applyTwitchModeMessages(int twitchMode)
{
    if (language != 0)
        return;
    for (int i = 0; i < TROLL_MESSAGES; i++) {
        const char* from = twitchMode ? defaultTrollMessages[i] : twitchTrollMessages[i];
        const char* to = twitchMode ? twitchTrollMessages[i] : defaultTrollMessages[i];
        // Only a slot still holding the text of the other set is swapped, so a message the player
        // typed survives: entering Twitch mode turns "MISSED IT!" into "KAPPA" but leaves "HELLO"
        // alone.
        if (std::strcmp(trollMessages[i], from) == 0)
            setMessage(i, to);
    }
}

int t_config::readFrom(tv_file& file)
{
    if (!file.checkTag("CNFG")) {
        settingsFileState = SETTINGS_FILE_UNREADABLE;
        return 0;
    }
    // Both callers reset before this, so any field an older version lacks keeps its default;
    // version 0 holds only four bindings per table, version 2 adds the messages and version 3 the
    // loadFromPad byte.
    const int version = file.readInt();
    readSetting(file, language);
    readSetting(file, zoomRequest);
    readSetting(file, fullScreen);
    readSetting(file, musicVolume);
    readSetting(file, sfxVolume);
    readSetting(file, filter);
    readSetting(file, showTimer);
    const int n = bindingCount(version);
    for (int i = 0; i < n; i++)
        keys[i] = file.readInt();
    for (int i = 0; i < n; i++)
        padButtons[i] = file.readInt();
    if (version >= 2)
        for (auto& message : trollMessages)
            file.read(message, TROLL_MESSAGE_SIZE);
    loadFromPad = 1;
    if (version >= 3)
        loadFromPad = file.readByte();
    int complete = file.checkTag("CNFG");
    // reset does not touch the language, zoomRequest, fullScreen, volume and filter values, so a
    // cut file keeps those as read, and clampValues then brings them into range.
    if (!complete)
        reset();
    const int clamped = clampValues();
    // A cut file reports CUT even when clamping also changed values; OUT_OF_RANGE needs the
    // closing tag.
    settingsFileState = !complete ? SETTINGS_FILE_CUT : clamped ? SETTINGS_FILE_OUT_OF_RANGE : SETTINGS_FILE_WHOLE;
    return complete;
}

int t_config::readBlock(const void* block, int size)
{
    reset();
    // Set before the checks, so a null or empty block reports as a missing file.
    settingsFileState = SETTINGS_FILE_MISSING;
    if (!block || size <= 0)
        return 0;
    tv_file file;
    if (!file.openForRead(const_cast<void*>(block), size))
        return 0;
    int result = readFrom(file);
    file.close();
    return result;
}

void t_config::writeTo(tv_file& file)
{
    file.writeTag("CNFG");
    // With four-byte tags and ints, version 3 comes to 4+4+7+64+64+128+1+4 = 276 bytes,
    // SETTINGS_FILE_SIZE_V3.
    file.writeInt(SETTINGS_VERSION);
    file.writeByte(language);
    // The zoom in use is written here, while readFrom puts the stored value into zoomRequest.
    file.writeByte(zoom);
    file.writeByte(fullScreen);
    file.writeByte(musicVolume);
    file.writeByte(sfxVolume);
    file.writeByte(filter);
    file.writeByte(showTimer);
    for (int k : keys)
        file.writeInt(k);
    for (int p : padButtons)
        file.writeInt(p);
    for (auto& message : trollMessages)
        file.write(message, TROLL_MESSAGE_SIZE);
    file.writeByte(loadFromPad);
    file.writeTag("CNFG");
}

int t_config::load()
{
    reset();
    tv_file file;
    if (!gaming.cloudRead(settingsFileName, &file)) {
        // A failed read is split by cloudExists: no file means a first start, while a file that
        // cannot be read is unreadable.
        settingsFileState = gaming.cloudExists(settingsFileName) ? SETTINGS_FILE_UNREADABLE : SETTINGS_FILE_MISSING;
        return 0;
    }
    const int result = readFrom(file);
    file.close();
    return result;
}

void t_config::save()
{
    constexpr int blockSize = 64 * 1024;
    void* block = memAlloc(blockSize, "buffer para salvar partida", 1);
    tv_file file;
    file.openForWrite(block, blockSize);
    writeTo(file);
    // errno is cleared first so that saveError holds only a number set during this write.
    errno = 0;
    unsaved = gaming.cloudWrite(settingsFileName, file.start, file.size(), 0) ? 0 : 1;
    saveError = unsaved ? errno : 0;
    file.close();
    memFree(block);
}

int t_config::clampValues()
{
    int changed = 0;
    auto clamp = [&changed](int& value, int low, int high) {
        const int kept = tools.clampInt(value, low, high);
        changed |= kept != value;
        value = kept;
    };
    clamp(language, 0, LANGUAGES - 1);
    // 0 means "no zoom stored": the start-up fit then chooses.
    clamp(zoomRequest, 0, MAX_ZOOM);
    const int wholeScreen = fullScreen ? 1 : 0;
    changed |= wholeScreen != fullScreen;
    fullScreen = wholeScreen;
    clamp(musicVolume, 0, 10);
    clamp(sfxVolume, 0, 10);
    clamp(filter, 0, 2);
    for (int i = 0; i < BINDING_SLOTS; i++) {
        clamp(keys[i], 0, 255);
        clamp(padButtons[i], 0, 31);
    }
    for (auto& message : trollMessages) {
        // Forcing the last byte to zero keeps every message a terminated string of at most 15
        // characters.
        changed |= message[TROLL_MESSAGE_SIZE - 1] != 0;
        message[TROLL_MESSAGE_SIZE - 1] = 0;
    }
    return changed;
}
