#pragma once
// The game's layer over the audio engine: its 22 effects and 9 music tracks in consecutive sound
// ids, each effect at most once per frame, and one music slot where the most important request
// wins.

constexpr int SFX_COUNT = 22;
constexpr int MUSIC_TRACKS = 9;

// Effect indices used by several screens.
constexpr int SFX_MENU_MOVE = 2;     // "snd_3"
constexpr int SFX_MENU_ACCEPT = 3;   // "snd_4"
constexpr int SFX_REFUSED = 8;       // "snd_9"
constexpr int SFX_ACHIEVEMENT = 10;  // "snd_11"
constexpr int SFX_TYPING = 16;       // "snd_17"

// Music tracks.
constexpr int MUSIC_SILENCE = 0;
constexpr int MUSIC_SHOP = 4;
constexpr int MUSIC_BOSS = 5;
constexpr int MUSIC_GAME_OVER = 7;

extern const char* const sfxNames[SFX_COUNT];
extern const char* const musicNames[MUSIC_TRACKS + 1];

struct t_soundManager {
    int sfxIds[SFX_COUNT];
    int musicIds[MUSIC_TRACKS + 1];
    int reserved[2];
    unsigned char playedThisFrame[32];
    int nextSoundId;
    int priority;
    int track;
    int loop;
    int pending;

    // Starts decoding every sound on worker threads, so that loadAll finds them ready.
    void predecodeAll();
    void loadAll();
    int loadSound(const char* name, int streamed, int priority);
    void beginFrame();
    // Plays the effect of sfxIds[index] unless it already played in this frame.
    void playSfx(int index);
    void requestMusic(int track, int priority, int loop);
    void stopMusic();
    void update();

    // Sets the effect's once-per-frame flag; 1 when it was clear (the effect may play now).
    int claimSfx(int soundId);
};

extern t_soundManager soundManager;
extern float musicGain;
extern float sfxGain;
// Set by the inventory overlay while it is open: the music plays a little lower.
extern int inventoryOpen;

// The 0-10 volume setting as a gain: 0.2 per step up to 4, then gently up to 1.0 at 10.
float volumeCurve(int setting);

// "sound/<name>", with ".ogg" appended unless the name already ends in a dot and a three-letter
// extension. 0 when it does not fit.
int soundPath(const char* name, char* out, int capacity);
