#pragma once
// The troll-a-friend mode: one object that is both ends at once. As the victim it answers a
// watching friend's requests (its recorded screen, its hero picture, its tileset) and suffers the
// effects the friend sends; as the troller it drives the troll screen. Packets travel reliably on
// channel 0 between immediate Steam friends who play the game.

#include "game/troll/troll_packet.h"
#include "steamworks/steam_api.h"

#include <cstdint>

constexpr int TROLL_MAX_FRIENDS = 64;
constexpr int TROLL_FRIEND_NAME_BYTES = 64;
constexpr int TROLL_FRIEND_NAME_MAX = 62;
constexpr int TROLL_PEERS = 12;
constexpr float TROLL_PEER_SECONDS = 5;
constexpr float TROLL_BAR_MAX = 60;
constexpr int TROLL_ACTIONS = 8;
constexpr int TROLL_TYPED_MAX = 27;
constexpr int TROLL_DONE_ACHIEVEMENT = 17;
// A friend counts as watching this long after its last watch request (it asks every 4 s and
// after each screen).
constexpr float TROLL_WATCH_SECONDS = 10;
// A watching friend's hero or tileset request is answered at most once in this time (it asks
// every 5 s); each answer is 256 KiB.
constexpr float TROLL_REPLY_SECONDS = 4;
// Friends watching at once, each with its own answer pace. One more still gets screens; its hero
// and tileset requests wait until an entry frees.
constexpr int TROLL_WATCHERS = 8;

// Troll actions (the action byte).
constexpr int TROLL_SHOOT = 0;
constexpr int TROLL_BARRELS = 1;
constexpr int TROLL_BLIND = 2;
constexpr int TROLL_KANGAROO = 3;
constexpr int TROLL_DESTROY_MEDIC = 4;
constexpr int TROLL_HEALTHIER_MOB = 5;
constexpr int TROLL_FASTER_MOB = 6;
constexpr int TROLL_FAKE_PLATFORM = 7;

// Mob types the actions spawn or touch.
constexpr int TROLL_MOB_BULLET = 2;
constexpr int TROLL_MOB_BOSS = 19;
constexpr int TROLL_MOB_MEDIC = 29;
constexpr int TROLL_MOB_BARREL = 37;
constexpr int TROLL_MOB_FAKE_PLATFORM = 38;

// A friend who asked for this game's screen lately.
struct t_trollWatcher {
    uint64_t id;
    float watchTimer;  // seconds it still counts as watching; 0 = free entry
    float heroReplyTimer, tilesetReplyTimer;  // seconds until its request is answered again
};

extern const int trollActionCosts[TROLL_ACTIONS];
extern const int trollActionIcons[TROLL_ACTIONS];
// The action's name in the current language.
const char* trollActionName(int action);
// The word "TROLL" in the current language.
const char* trollWord();

struct t_troll {
    int friendCount;
    char friendNames[TROLL_MAX_FRIENDS][TROLL_FRIEND_NAME_BYTES];
    uint64_t friendIds[TROLL_MAX_FRIENDS];
    int state;
    int selectedFriend;
    float aimX, aimY;
    float trollBar;
    float pickFlashTimer;
    float friendRefreshTimer;
    int heroPicked;
    char typedMessage[32];
    int actionMenuCursor;
    char receivedMessage[32];
    float receivedMessageTimer;
    float receivedMessageX;
    int action;
    int previousScreen;
    int messageSlot;
    uint32_t peerIds[TROLL_PEERS];
    float peerTimers[TROLL_PEERS];
    int activePeers;
    float watchRequestTimer;
    int watchRequested;
    uint64_t watcherId;
    float heroRequestTimer;
    float tilesetRequestTimer;
    CCallback<t_troll, P2PSessionRequest_t> sessionRequest;
    t_trollWatcher watchers[TROLL_WATCHERS];

    t_troll();
    ~t_troll();
    t_troll(const t_troll&) = delete;
    t_troll& operator=(const t_troll&) = delete;
    // Back to the state at construction (the callback stays registered).
    void reset();

    void onP2PSessionRequest(P2PSessionRequest_t* request);
    // Sends to peer, or to the selected friend when peer is 0. False when not sent.
    bool send(int kind, const void* payload, int length, uint64_t peer = 0);
    void update();
    void sendScreen();
    void refreshFriends(int idsOnly);

    // One packet read from sender (already known to be a friend): magic, peer table, dispatch.
    void handlePacket(const unsigned char* data, int length, uint64_t sender);

    void applyHeroPicture(const unsigned char* picture);
    void applyTileset(const unsigned char* data, int length, int withPicture);
    void storeScreen(const unsigned char* data, int length);
    void showMessage(const unsigned char* data, int length);
    void applyAction(const unsigned char* data, int length, int withName);
    void drawTrollBar(int x, int y, int cost);
    // Answers to a friend's requests, and the troller's copy of the watched hero.
    void replyHero(uint64_t peer);
    void replyTileset(uint64_t peer);
    void replaceHeroPicture(const unsigned char* picture);

    // The troll screen.
    void open();
    void updateScreen();

    // The selected friend's id, or 0 when none is selected.
    uint64_t selectedFriendId() const;
    // 1 while peer is a friend watching this game's screen.
    int isWatching(uint64_t peer) const;
    // Seconds peer still counts as watching; 0 when it does not.
    float watchSecondsLeft(uint64_t peer) const;
    // The running entry of peer, or null.
    t_trollWatcher* watcherEntry(uint64_t peer);
    void noteWatcher(uint64_t peer);
};

extern t_troll troll;

// The last screen stream received while on the troll screen; length 0 = none.
extern unsigned char trollScreenBuffer[TROLL_MAX_PAYLOAD];
extern int trollScreenLength;

// Filters a persona name into out (at most TROLL_FRIEND_NAME_MAX characters, zero-terminated):
// capitals, digits, space and . - , ! ( ) : ? @ stay, lower case is raised, the rest becomes space.
void filterFriendName(const char* name, char out[TROLL_FRIEND_NAME_BYTES]);
