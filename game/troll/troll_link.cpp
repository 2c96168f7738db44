#include "game/troll/troll_link.h"

#include "engine/platform/timer.h"
#include "engine/steam/gaming.h"
#include "game/core/game.h"
#include "game/core/sprite_recorder.h"
#include "game/troll/troll_links.h"

#include <cstring>

t_troll troll;
unsigned char trollScreenBuffer[TROLL_MAX_PAYLOAD];
int trollScreenLength = 0;

namespace {

// Every packet is read into this buffer; one announced larger is read truncated and dropped.
unsigned char packetBuffer[TROLL_MAX_PACKET];
// Packets are built apart from the read buffer, so that a reply never overwrites what it answers.
unsigned char sendBuffer[TROLL_MAX_PACKET];
unsigned char sendScreenBuffer[TROLL_SCREEN_MAX];

float countDown(float value, float dt) { return value > dt ? value - dt : 0; }

bool isImmediateFriend(CSteamID id)
{
    ISteamFriends* friends = SteamFriends();
    return friends && friends->HasFriend(id, k_EFriendFlagImmediate);
}

} // namespace

t_troll::t_troll()
{
    reset();
    sessionRequest.Bind(this, &t_troll::onP2PSessionRequest);
    sessionRequest.Register();
}

t_troll::~t_troll() { sessionRequest.Unregister(); }

void t_troll::reset()
{
    friendCount = 0;
    std::memset(friendNames, 0, sizeof friendNames);
    std::memset(friendIds, 0, sizeof friendIds);
    state = selectedFriend = 0;
    aimX = aimY = trollBar = pickFlashTimer = friendRefreshTimer = 0;
    heroPicked = 0;
    std::memset(typedMessage, 0, sizeof typedMessage);
    actionMenuCursor = 0;
    std::memset(receivedMessage, 0, sizeof receivedMessage);
    receivedMessageTimer = receivedMessageX = 0;
    action = previousScreen = messageSlot = 0;
    std::memset(peerIds, 0, sizeof peerIds);
    std::memset(peerTimers, 0, sizeof peerTimers);
    activePeers = 0;
    watchRequestTimer = 0;
    watchRequested = 0;
    watcherId = 0;
    heroRequestTimer = tilesetRequestTimer = 0;
    std::memset(watchers, 0, sizeof watchers);
    trollScreenLength = 0;
}

void t_troll::onP2PSessionRequest(P2PSessionRequest_t* request)
{
    // Only immediate friends get in; anyone else's request is left unanswered.
    if (!request || !isImmediateFriend(request->m_steamIDRemote))
        return;
    if (ISteamNetworking* net = SteamNetworking())
        net->AcceptP2PSessionWithUser(request->m_steamIDRemote);
}

uint64_t t_troll::selectedFriendId() const
{
    if (selectedFriend < 0 || selectedFriend >= friendCount)
        return 0;
    return friendIds[selectedFriend];
}

float t_troll::watchSecondsLeft(uint64_t peer) const
{
    for (const t_trollWatcher& w : watchers)
        if (peer && w.id == peer && w.watchTimer > 0)
            return w.watchTimer;
    return 0;
}

int t_troll::isWatching(uint64_t peer) const { return watchSecondsLeft(peer) > 0; }

t_trollWatcher* t_troll::watcherEntry(uint64_t peer)
{
    for (t_trollWatcher& w : watchers)
        if (peer && w.id == peer && w.watchTimer > 0)
            return &w;
    return nullptr;
}

void t_troll::noteWatcher(uint64_t peer)
{
    if (t_trollWatcher* w = watcherEntry(peer)) {
        w->watchTimer = TROLL_WATCH_SECONDS;
        return;
    }
    for (t_trollWatcher& w : watchers)
        if (w.watchTimer == 0) {
            w = t_trollWatcher{peer, TROLL_WATCH_SECONDS, 0, 0};
            return;
        }
}

bool t_troll::send(int kind, const void* payload, int length, uint64_t peer)
{
    if (!peer)
        peer = selectedFriendId();
    if (!peer)
        return false;
    const int size = buildTrollPacket(kind, payload, length, sendBuffer, int(sizeof sendBuffer));
    if (size < 0)
        return false;
    if (trollLinks.sendPacket)
        return trollLinks.sendPacket(peer, sendBuffer, size) != 0;
    ISteamNetworking* net = SteamNetworking();
    if (!net)
        return false;
    return net->SendP2PPacket(CSteamID(peer), sendBuffer, uint32_t(size), k_EP2PSendReliable, 0);
}

void t_troll::update()
{
    const float dt = frameTime.dt;
    friendRefreshTimer = countDown(friendRefreshTimer, dt);
    const int editorOn = trollLinks.editorActive && trollLinks.editorActive();
    if (friendRefreshTimer == 0 && game.screen == SCREEN_PLAY && !editorOn) {
        friendRefreshTimer = 5;
        refreshFriends(1);
    }

    // One packet a frame: the Steam client hands them out one friend at a time, so every friend
    // who asks is answered in turn and a flood takes only its sender's turns. A watch request and
    // its screen fall in the same frame, so no watcher's request is lost to another's.
    uint32_t announced = 0;
    ISteamNetworking* net = SteamNetworking();
    if (net && net->IsP2PPacketAvailable(&announced, 0)) {
        uint32_t size = 0;
        CSteamID from;
        // The client copies at most the buffer and reports the whole size: a larger one is dropped.
        if (net->ReadP2PPacket(packetBuffer, uint32_t(sizeof packetBuffer), &size, &from, 0) &&
            size <= sizeof packetBuffer && isImmediateFriend(from))
            handlePacket(packetBuffer, int(size), from.ConvertToUint64());
    }

    for (t_trollWatcher& w : watchers) {
        w.watchTimer = countDown(w.watchTimer, dt);
        w.heroReplyTimer = countDown(w.heroReplyTimer, dt);
        w.tilesetReplyTimer = countDown(w.tilesetReplyTimer, dt);
    }

    activePeers = 0;
    for (int i = 0; i < TROLL_PEERS; i++) {
        peerTimers[i] = countDown(peerTimers[i], dt);
        if (peerTimers[i] > 0)
            activePeers++;
    }
}

void t_troll::handlePacket(const unsigned char* data, int length, uint64_t sender)
{
    t_trollPacket packet;
    if (!parseTrollPacket(data, length, &packet))
        return;

    const uint32_t low = uint32_t(sender);
    int slot = -1;
    for (int i = 0; i < TROLL_PEERS && slot < 0; i++)
        if (peerTimers[i] > 0 && peerIds[i] == low)
            slot = i;
    for (int i = 0; i < TROLL_PEERS && slot < 0; i++)
        if (peerTimers[i] == 0) {
            slot = i;
            peerIds[i] = low;
        }
    if (slot >= 0)
        peerTimers[slot] = TROLL_PEER_SECONDS;

    if (!trollPayloadFits(packet.kind, packet.length))
        return;
    const unsigned char* p = packet.payload;
    const int n = packet.length;
    const int editorOn = trollLinks.editorActive && trollLinks.editorActive();
    // On the troll screen only the friend being watched may fill its window.
    const int fromWatched = game.screen == SCREEN_TROLL && sender == selectedFriendId();

    switch (t_trollPacketKind(packet.kind)) {
    case t_trollPacketKind::HERO_PICTURE:
        if ((game.screen == SCREEN_PLAY || game.screen == SCREEN_SHOP) && !editorOn) {
            applyHeroPicture(p);
            send(int(t_trollPacketKind::TROLL_DONE), nullptr, 0, sender);
        }
        break;
    case t_trollPacketKind::WATCH_REQUEST:
        watcherId = sender;
        watchRequested = 1;
        noteWatcher(sender);
        break;
    case t_trollPacketKind::SCREEN:
        if (fromWatched) {
            storeScreen(p, n);
            send(int(t_trollPacketKind::WATCH_REQUEST), nullptr, 0);
            watchRequestTimer = 4;
        }
        break;
    case t_trollPacketKind::ACTION_LEGACY:
        if (!editorOn)
            applyAction(p, n, 0);
        break;
    case t_trollPacketKind::HERO_REQUEST:
        // 256 KiB per answer: only for a friend who watches, and not faster than it asks.
        if (t_trollWatcher* w = watcherEntry(sender); w && w->heroReplyTimer == 0) {
            w->heroReplyTimer = TROLL_REPLY_SECONDS;
            replyHero(sender);
        }
        break;
    case t_trollPacketKind::HERO_REPLY:
        if (fromWatched)
            replaceHeroPicture(p);
        break;
    case t_trollPacketKind::TROLL_DONE:
        // Only the friend this player trolls can report that the troll landed.
        if (!sender || sender != selectedFriendId())
            break;
        if (trollLinks.unlockAchievement)
            trollLinks.unlockAchievement(TROLL_DONE_ACHIEVEMENT);
        else
            gaming.unlockAchievement(TROLL_DONE_ACHIEVEMENT);
        break;
    case t_trollPacketKind::TILESET_REQUEST:
        if (t_trollWatcher* w = watcherEntry(sender); w && w->tilesetReplyTimer == 0) {
            w->tilesetReplyTimer = TROLL_REPLY_SECONDS;
            replyTileset(sender);
        }
        break;
    case t_trollPacketKind::TILESET_PICTURE:
        if (fromWatched && !editorOn)
            applyTileset(p, n, 1);
        break;
    case t_trollPacketKind::TILESET_INDEX:
        // An answer to this game's own request while it watches, like the picture: from anyone
        // else it could revert the tileset of a custom map being played.
        if (fromWatched && !editorOn)
            applyTileset(p, n, 0);
        break;
    case t_trollPacketKind::MESSAGE:
        if (!editorOn)
            showMessage(p, n);
        break;
    case t_trollPacketKind::ACTION:
        if (!editorOn)
            applyAction(p, n, 1);
        break;
    }
}

void t_troll::sendScreen()
{
    if (!watchRequested)
        return;
    const int length = spriteRecorder.encode(sendScreenBuffer, TROLL_SCREEN_MAX);
    send(int(t_trollPacketKind::SCREEN), sendScreenBuffer, length, watcherId);
    watchRequested = 0;
}

void filterFriendName(const char* name, char out[TROLL_FRIEND_NAME_BYTES])
{
    int n = 0;
    for (; name && name[n] && n < TROLL_FRIEND_NAME_MAX; n++) {
        const unsigned char c = (unsigned char)name[n];
        if (c >= 'a' && c <= 'z')
            out[n] = char(c - 'a' + 'A');
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (c && std::strchr(" .-,!():?@", c)))
            out[n] = char(c);
        else
            out[n] = ' ';
    }
    out[n] = 0;
}

void t_troll::refreshFriends(int idsOnly)
{
    friendCount = 0;
    ISteamFriends* friends = SteamFriends();
    if (!friends)
        return;
    const int count = friends->GetFriendCount(k_EFriendFlagImmediate);
    for (int i = 0; i < count && friendCount < TROLL_MAX_FRIENDS; i++) {
        const CSteamID id = friends->GetFriendByIndex(i, k_EFriendFlagImmediate);
        friendIds[friendCount] = id.ConvertToUint64();
        FriendGameInfo_t info{};
        // Only this very game counts: a mod has its id in the upper half.
        if (!friends->GetFriendGamePlayed(id, &info) || info.m_gameID != uint64_t(k_lumaAppId))
            continue;
        if (!idsOnly)
            filterFriendName(friends->GetFriendPersonaName(id), friendNames[friendCount]);
        friendCount++;
    }
}
