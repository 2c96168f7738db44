/*
 * Packs and unpacks the troll link's wire format: a four-byte header of the magic LBK and a kind
 * byte, then the payload, plus the action payload's little-endian fields. parseTrollPacket checks
 * only the magic and the overall size, and returns a view into the caller's bytes.
 * trollPayloadFits checks the payload length against the kind, so a receiver needs both checks to
 * know a payload is the size its kind carries. buildTrollPacket writes the same header into a
 * caller's buffer.
 */
#include "game/troll/troll_packet.h"

#include <cstring>

namespace {

int32_t readInt32(const unsigned char* p)
{
    // Little endian, assembled as unsigned so the top byte lands in the sign bit: bytes FF FF FF
    // FF give -1.
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void writeInt32(unsigned char* p, int32_t v)
{
    for (int k = 0; k < 4; k++)
        p[k] = (unsigned char)(uint32_t(v) >> (8 * k));
}

} // namespace

int parseTrollPacket(const unsigned char* data, int length, t_trollPacket* out)
{
    // The kind byte is not checked here; trollPayloadFits does the check against the kind.
    if (!data || !out || length < TROLL_HEADER_BYTES || length > TROLL_MAX_PACKET)
        return 0;
    if (data[0] != 'L' || data[1] != 'B' || data[2] != 'K')
        return 0;
    out->kind = data[3];
    out->payload = data + TROLL_HEADER_BYTES;
    out->length = length - TROLL_HEADER_BYTES;
    return 1;
}

int trollPayloadFits(int kind, int length)
{
    switch (t_trollPacketKind(kind)) {
    case t_trollPacketKind::HERO_PICTURE:
    case t_trollPacketKind::HERO_REPLY:
    case t_trollPacketKind::TILESET_PICTURE: return length == TROLL_PICTURE_BYTES;
    case t_trollPacketKind::WATCH_REQUEST:
    case t_trollPacketKind::HERO_REQUEST:
    case t_trollPacketKind::TROLL_DONE:
    case t_trollPacketKind::TILESET_REQUEST: return length == 0;
    case t_trollPacketKind::SCREEN: return length >= 0 && length <= TROLL_SCREEN_MAX;
    case t_trollPacketKind::ACTION_LEGACY: return length == TROLL_LEGACY_ACTION_BYTES;
    case t_trollPacketKind::TILESET_INDEX: return length == 1;
    case t_trollPacketKind::MESSAGE: return length == TROLL_MESSAGE_BYTES;
    case t_trollPacketKind::ACTION: return length == TROLL_ACTION_BYTES;
    }
    return 0;
}

int buildTrollPacket(int kind, const void* payload, int length, unsigned char* out, int capacity)
{
    if (!out || length < 0 || length > TROLL_MAX_PAYLOAD || (length > 0 && !payload) ||
        capacity < TROLL_HEADER_BYTES + length)
        return -1;
    out[0] = 'L';
    out[1] = 'B';
    out[2] = 'K';
    out[3] = (unsigned char)kind;
    if (length > 0)
        std::memmove(out + TROLL_HEADER_BYTES, payload, size_t(length));
    return TROLL_HEADER_BYTES + length;
}

int readTrollAction(const unsigned char* data, int length, int withName, t_trollAction* out)
{
    if (!data || !out || length != (withName ? TROLL_ACTION_BYTES : TROLL_LEGACY_ACTION_BYTES))
        return 0;
    out->x = readInt32(data);
    out->y = readInt32(data + 4);
    // A byte of 0xFF reads as -1, which matches no action case.
    out->action = int(int8_t(data[8]));
    // name has 17 bytes and at most 16 are copied, so it always ends in a zero.
    std::memset(out->name, 0, sizeof out->name);
    if (withName)
        std::memcpy(out->name, data + 9, TROLL_NAME_BYTES);
    return 1;
}

void writeTrollAction(int32_t x, int32_t y, int action, const char* name, unsigned char out[TROLL_ACTION_BYTES])
{
    writeInt32(out, x);
    writeInt32(out + 4, y);
    out[8] = (unsigned char)action;
    std::memset(out + 9, 0, TROLL_NAME_BYTES);
    if (name)
        std::memcpy(out + 9, name, strnlen(name, TROLL_NAME_BYTES));
}
