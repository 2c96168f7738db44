/*
 * Holds the sound bookkeeping that needs no audio engine: name tables by effect and track (track
 * 0, silence, has no file), the volume curve, path building, per-frame effect flags and the music
 * request that update later acts on.
 */
#include "game/core/sound_manager.h"

#include "engine/util/tools.h"

#include <cstdio>
#include <cstring>

t_soundManager soundManager;
float musicGain = 1.0f;
float sfxGain = 1.0f;
int inventoryOpen = 0;

const char* const sfxNames[SFX_COUNT] = {
    "snd_1",  "snd_2",  "snd_3",  "snd_4",  "snd_5",  "snd_6",  "snd_7",  "snd_8",
    "snd_9",  "snd_10", "snd_11", "snd_12", "snd_13", "snd_14", "snd_15", "snd_16",
    "snd_17", "snd_18", "snd_19", "snd_20", "snd_21", "snd_23"};

const char* const musicNames[MUSIC_TRACKS + 1] = {
    nullptr,      "music_center",      "music_tubes",    "music_panels", "music_shop",
    "music_boss", "music_boss_killed", "music_gameover", "music_end",    "music_epilogue"};

float volumeCurve(int setting)
{
    const float v = float(setting);
    // Both pieces meet at 0.8 at setting 4, so the gain has no jump there.
    if (v < 4)
        return tools.interpolate(v, 0, 4, 0, 0.8f, 0);
    return tools.interpolate(v, 4, 10, 0.8f, 1.0f, 0);
}

int soundPath(const char* name, char* out, int capacity)
{
    const size_t n = std::strlen(name);
    // "snd_1" becomes "sound/snd_1.ogg", while a name like "x.wav" is kept as "sound/x.wav".
    const bool hasExtension = n >= 4 && name[n - 4] == '.';
    const int written = std::snprintf(out, size_t(capacity), "sound/%s%s", name, hasExtension ? "" : ".ogg");
    return written > 0 && written < capacity;
}

void t_soundManager::beginFrame() { std::memset(playedThisFrame, 0, sizeof playedThisFrame); }

int t_soundManager::claimSfx(int soundId)
{
    // Ids beyond the 32 flags are not tracked and always play.
    if (soundId < 0 || soundId >= int(sizeof playedThisFrame))
        return 1;
    if (playedThisFrame[soundId])
        return 0;
    playedThisFrame[soundId] = 1;
    return 1;
}

void t_soundManager::requestMusic(int newTrack, int newPriority, int newLoop)
{
    // A lower priority loses, and asking for the current track again changes nothing, not even its
    // loop.
    if (newPriority < priority || newTrack == track)
        return;
    track = newTrack;
    priority = newPriority;
    loop = newLoop;
    pending = 1;
}

void t_soundManager::stopMusic()
{
    // Priority is dropped first so that the silence request cannot lose on priority.
    priority = 0;
    requestMusic(0, 0, 0);
}
