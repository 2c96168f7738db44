// The troll link's packets: every kind built and parsed back, and a table of malformed packets.
#include "game/troll/troll_packet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Assembles bytes by hand rather than through buildTrollPacket, so wrong magic, unknown kinds and
// wrong sizes can be made. The filler bytes are i*7, which wraps past 255. For example, packet(2,
// 1) gives 'L', 'B', 'K', 2, 0.
std::vector<unsigned char> packet(int kind, int payloadBytes, const char* magic = "LBK")
{
    std::vector<unsigned char> p(magic, magic + 3);
    p.push_back((unsigned char)kind);
    for (int i = 0; i < payloadBytes; i++)
        p.push_back((unsigned char)(i * 7));
    return p;
}

struct KindCase {
    t_trollPacketKind kind;
    int payload;
};

// Each kind appears with a payload length the test expects it to carry. The malformed table below
// names kinds by number, 1 to 12 in this order.
const KindCase everyKind[] = {
    {t_trollPacketKind::HERO_PICTURE, 262144}, {t_trollPacketKind::WATCH_REQUEST, 0},
    {t_trollPacketKind::SCREEN, 16384},        {t_trollPacketKind::ACTION_LEGACY, 9},
    {t_trollPacketKind::HERO_REQUEST, 0},      {t_trollPacketKind::HERO_REPLY, 262144},
    {t_trollPacketKind::TROLL_DONE, 0},        {t_trollPacketKind::TILESET_REQUEST, 0},
    {t_trollPacketKind::TILESET_PICTURE, 262144}, {t_trollPacketKind::TILESET_INDEX, 1},
    {t_trollPacketKind::MESSAGE, 32},          {t_trollPacketKind::ACTION, 25},
};

} // namespace

TEST(TrollPacket, EveryKindTravelsAndParsesBack)
{
    // The pattern i*31+5 makes neighbouring bytes differ, so a copy starting at the wrong offset
    // fails the comparison.
    std::vector<unsigned char> payload(TROLL_MAX_PAYLOAD), out(TROLL_MAX_PACKET);
    for (size_t i = 0; i < payload.size(); i++)
        payload[i] = (unsigned char)(i * 31 + 5);
    for (const KindCase& c : everyKind) {
        SCOPED_TRACE(int(c.kind));
        const int n = buildTrollPacket(int(c.kind), payload.data(), c.payload, out.data(), int(out.size()));
        // The header is three magic bytes plus a kind byte, so a 32-byte MESSAGE becomes 36 bytes.
        ASSERT_EQ(n, 4 + c.payload);
        EXPECT_EQ(std::string(out.begin(), out.begin() + 3), "LBK");
        t_trollPacket p;
        ASSERT_EQ(parseTrollPacket(out.data(), n, &p), 1);
        EXPECT_EQ(p.kind, int(c.kind));
        EXPECT_EQ(p.length, c.payload);
        // Parsing copies nothing: payload points into the buffer right after the header.
        EXPECT_EQ(p.payload, out.data() + 4);
        EXPECT_EQ(std::vector<unsigned char>(p.payload, p.payload + p.length),
                  std::vector<unsigned char>(payload.begin(), payload.begin() + c.payload));
        EXPECT_EQ(trollPayloadFits(p.kind, p.length), 1);
    }
}

TEST(TrollPacket, MalformedPacketsAreRefused)
{
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        int parses;  // the magic and header are there
        int fits;    // the payload is what the kind carries
    };
    // Most cases parse but do not fit, because parsing checks only the magic and the length, while
    // trollPayloadFits judges the size for each kind. Short input, bad magic and a payload over
    // TROLL_MAX_PAYLOAD fail to parse at all.
    const Case cases[] = {
        {"empty", {}, 0, 0},
        {"magic only", {'L', 'B', 'K'}, 0, 0},
        {"wrong magic", packet(2, 0, "LBX"), 0, 0},
        {"lower-case magic", packet(2, 0, "lbk"), 0, 0},
        {"kind 0", packet(0, 0), 1, 0},
        {"kind 13", packet(13, 0), 1, 0},
        {"kind 255", packet(255, 32), 1, 0},
        {"hero picture one byte short", packet(1, 262143), 1, 0},
        {"hero reply one byte short", packet(6, 262143), 1, 0},
        {"tileset picture one byte short", packet(9, 262143), 1, 0},
        {"watch request with a payload", packet(2, 1), 1, 0},
        {"troll done with a payload", packet(7, 4), 1, 0},
        {"screen of 16385 bytes", packet(3, 16385), 1, 0},
        {"screen of 262144 bytes", packet(3, 262144), 1, 0},
        {"legacy action of 8", packet(4, 8), 1, 0},
        {"legacy action of 25", packet(4, 25), 1, 0},
        {"tileset index empty", packet(10, 0), 1, 0},
        {"tileset index of 2", packet(10, 2), 1, 0},
        {"message of 31", packet(11, 31), 1, 0},
        {"message of 33", packet(11, 33), 1, 0},
        {"action of 24", packet(12, 24), 1, 0},
        {"action of 26", packet(12, 26), 1, 0},
        {"payload beyond the largest", packet(3, TROLL_MAX_PAYLOAD + 1), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fields start as sentinels and are only checked when the parse reports success.
        t_trollPacket p{-1, nullptr, -1};
        const int parsed = parseTrollPacket(c.bytes.data(), int(c.bytes.size()), &p);
        EXPECT_EQ(parsed, c.parses);
        if (parsed) {
            EXPECT_GE(p.length, 0);
            // The parsed payload must end within the bytes received.
            EXPECT_LE(p.payload + p.length, c.bytes.data() + c.bytes.size());
            EXPECT_EQ(trollPayloadFits(p.kind, p.length), c.fits);
        }
    }
    EXPECT_EQ(parseTrollPacket(nullptr, 4, nullptr), 0);
}

TEST(TrollPacket, BuildingRefusesWhatCannotTravel)
{
    std::vector<unsigned char> big(TROLL_MAX_PAYLOAD + 1), out(TROLL_MAX_PACKET + 8);
    EXPECT_EQ(buildTrollPacket(3, big.data(), TROLL_MAX_PAYLOAD + 1, out.data(), int(out.size())), -1);
    // Ten payload bytes need 4 + 10 = 14 bytes of room, one more than the 13 given.
    EXPECT_EQ(buildTrollPacket(3, big.data(), 10, out.data(), 13), -1) << "capacity below header + payload";
    EXPECT_EQ(buildTrollPacket(3, nullptr, 10, out.data(), 64), -1);
    EXPECT_EQ(buildTrollPacket(3, big.data(), -1, out.data(), 64), -1);
    // A null payload is accepted when the length is 0, giving a bare 4-byte header.
    EXPECT_EQ(buildTrollPacket(2, nullptr, 0, out.data(), 4), 4);
}

TEST(TrollPacket, ActionFieldsAreLittleEndianWithASignedActionByte)
{
    unsigned char a[TROLL_ACTION_BYTES];
    // The 17-character name is cut to 16 bytes.
    writeTrollAction(-3, 70000, 7, "SIXTEEN-LETTERS!!", a);  // the name is cut to 16 bytes
    t_trollAction read;
    ASSERT_EQ(readTrollAction(a, TROLL_ACTION_BYTES, 1, &read), 1);
    EXPECT_EQ(read.x, -3);
    EXPECT_EQ(read.y, 70000);
    EXPECT_EQ(read.action, 7);
    EXPECT_STREQ(read.name, "SIXTEEN-LETTERS!");
    // The low byte of -3 in two's complement is 0xFD. The value 70000 is 0x011170, stored from
    // byte 4 as 0x70, 0x11, 0x01, 0x00.
    EXPECT_EQ(a[0], 0xFD);
    EXPECT_EQ(a[4], 0x70);
    EXPECT_EQ(a[6], 0x01);

    // Byte 8 holds the action. It is signed, so 0xFF reads back as -1.
    a[8] = 0xFF;
    ASSERT_EQ(readTrollAction(a, TROLL_LEGACY_ACTION_BYTES, 0, &read), 1);
    EXPECT_EQ(read.action, -1);
    EXPECT_STREQ(read.name, "") << "the legacy action carries no name";
    // The third argument says whether the action is named. A length that does not match that flag
    // is refused with 0.
    EXPECT_EQ(readTrollAction(a, TROLL_ACTION_BYTES, 0, &read), 0);
    EXPECT_EQ(readTrollAction(a, TROLL_LEGACY_ACTION_BYTES, 1, &read), 0);
}
