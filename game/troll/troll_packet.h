#pragma once
// The troll link's packets: the magic "LBK", a kind byte and a payload. Every packet comes from
// another player's game, so parsing only ever hands out views that lie inside the bytes read.

#include <cstdint>

constexpr int TROLL_HEADER_BYTES = 4;
constexpr int TROLL_MAX_PAYLOAD = 262144;
constexpr int TROLL_MAX_PACKET = TROLL_HEADER_BYTES + TROLL_MAX_PAYLOAD;
constexpr int TROLL_PICTURE_BYTES = 262144;     // a 256 x 256 picture of 32-bit pixels
constexpr int TROLL_SCREEN_MAX = 16384;         // a whole recorded frame always fits
constexpr int TROLL_MESSAGE_BYTES = 32;
constexpr int TROLL_ACTION_BYTES = 25;          // int32 x, int32 y, action byte, 16-byte name
constexpr int TROLL_LEGACY_ACTION_BYTES = 9;    // the same without the name
constexpr int TROLL_NAME_BYTES = 16;

enum class t_trollPacketKind : int {
    HERO_PICTURE = 1,
    WATCH_REQUEST = 2,
    SCREEN = 3,
    ACTION_LEGACY = 4,
    HERO_REQUEST = 5,
    HERO_REPLY = 6,
    TROLL_DONE = 7,
    TILESET_REQUEST = 8,
    TILESET_PICTURE = 9,
    TILESET_INDEX = 10,
    MESSAGE = 11,
    ACTION = 12,
};

struct t_trollPacket {
    int kind;                       // the kind byte as sent (any value 0..255)
    const unsigned char* payload;   // inside the parsed bytes
    int length;                     // payload bytes
};

// 1 when the bytes start with the magic and hold a kind byte and at most TROLL_MAX_PAYLOAD more.
int parseTrollPacket(const unsigned char* data, int length, t_trollPacket* out);

// 1 when a payload of this length is what the kind carries; unknown kinds never are.
int trollPayloadFits(int kind, int length);

// Writes magic, kind and payload into out; the packet's length, or -1 when it would not fit out
// or the payload is longer than TROLL_MAX_PAYLOAD.
int buildTrollPacket(int kind, const void* payload, int length, unsigned char* out, int capacity);

// The action packets' fields, read little endian. The name is zero-filled without one.
struct t_trollAction {
    int32_t x, y;
    int action;                     // the action byte read as signed
    char name[TROLL_NAME_BYTES + 1];
};
// 1 when length is 25 with a name or 9 without.
int readTrollAction(const unsigned char* data, int length, int withName, t_trollAction* out);
// The 25-byte payload of an action fired at (x, y) by name (16 bytes, zero-padded).
void writeTrollAction(int32_t x, int32_t y, int action, const char* name, unsigned char out[TROLL_ACTION_BYTES]);
