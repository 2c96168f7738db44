// The sound manager's side that talks to the audio engine.
#include "engine/audio/audio.h"
#include "engine/memory/fatal.h"
#include "game/core/settings.h"
#include "game/core/sound_manager.h"


int t_soundManager::loadSound(const char* name, int streamed, int soundPriority)
{
    if (!name || !name[0])
        return 0;
    char path[160];
    // A bad name or file is fatal. Ids come from nextSoundId in load order, so after loadAll's
    // reset the effects get ids 0 to 21 and tracks 1 to 9 get 22 to 30.
    if (!soundPath(name, path, sizeof path) || !vrxAudio.loadSound(nextSoundId, path, streamed != 0, soundPriority))
        fatalErrorFormat("el archivo de sonido %s no es valido", name);
    return nextSoundId++;
}

void t_soundManager::predecodeAll()
{
    char paths[SFX_COUNT + MUSIC_TRACKS][160];
    const char* pathList[SFX_COUNT + MUSIC_TRACKS];
    for (int i = 0; i < SFX_COUNT + MUSIC_TRACKS; i++) {
        // Entries 22 to 30 take musicNames[1] to musicNames[9], skipping the empty silence slot.
        soundPath(i < SFX_COUNT ? sfxNames[i] : musicNames[i - SFX_COUNT + 1], paths[i], sizeof paths[i]);
        pathList[i] = paths[i];
    }
    vrxAudio.predecode(pathList, SFX_COUNT + MUSIC_TRACKS);
}

void t_soundManager::loadAll()
{
    *this = t_soundManager{};
    // Decoded on worker threads (started earlier when start-up could); filled in order here.
    if (!vrxAudio.predecoding())
        predecodeAll();
    for (int i = 0; i < SFX_COUNT; i++)
        sfxIds[i] = loadSound(sfxNames[i], 0, 0);
    for (int t = 1; t <= MUSIC_TRACKS; t++)
        musicIds[t] = loadSound(musicNames[t], 0, 0);
    vrxAudio.endPredecode();
}

void t_soundManager::playSfx(int index)
{
    if (index < 0 || index >= SFX_COUNT)
        return;
    const int id = sfxIds[index];
    // The once-per-frame flag is keyed by sound id, not by effect index.
    if (claimSfx(id))
        vrxAudio.play(id, 0, sfxGain);
}

void t_soundManager::update()
{
    musicGain = volumeCurve(musicVolume);
    sfxGain = volumeCurve(sfxVolume);
    // Every other track still sounding is stopped here, so a new request replaces the old music on
    // the next update.
    for (int t = 1; t <= MUSIC_TRACKS; t++)
        if (t != track && vrxAudio.isPlaying(musicIds[t]))
            vrxAudio.stop(musicIds[t]);
    if (track <= 0 || track > MUSIC_TRACKS) {
        pending = 0;
        return;
    }
    const int id = musicIds[track];
    if (vrxAudio.isPlaying(id)) {
        // While the inventory is open, the music plays at 80% of its gain.
        vrxAudio.setVolume(id, inventoryOpen ? musicGain * 0.8f : musicGain);
        pending = 0;
        return;
    }
    // A one-shot track that has ended frees the slot: priority 0 lets any later request in.
    if (!pending && !loop) {
        priority = 0;
        track = 0;
        return;
    }
    // Started at full gain; the next update, finding it playing, applies the volume setting.
    vrxAudio.play(id, loop, 1.0f);
    pending = 0;
}
