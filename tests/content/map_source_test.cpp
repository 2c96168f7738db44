// The world map's text sources: the legend, the reader's errors (each naming its line), the room
// tables and derived exit flags, and the list of blocks fix-up would still change.

#include "tools/mapbuild/map_source.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

std::string writeSource(const std::string& name, const std::string& text)
{
    std::ofstream(name) << text;
    return name;
}

const char* const ROOM_A =
    "room 3,2  # two rooms side by side, open at row 5\n"
    "tileset 4\nitem 12\nprice 30\n"
    "|################|\n"
    "|#..............#|\n"
    "|#..............#|\n"
    "|#..............#|\n"
    "|#..............#|\n"
    "|#_____$_*_______|\n";
const char* const ROOM_B =
    "room 4,2\n"
    "flags final\n"
    "|################|\n"
    "|#..............#|\n"
    "|#..............#|\n"
    "|#..............#|\n"
    "|#..............#|\n"
    "|_______________#|\n";

t_map map;

} // namespace

TEST(MapSourceTest, LegendReadsBackEveryCodeItNames)
{
    int named = 0;
    for (int code = 0; code < 48; code++) {
        const char c = legendChar(code);
        if (c == '?')
            continue;
        named++;
        EXPECT_EQ(legendCode(c), code) << "code " << code;
    }
    EXPECT_EQ(named, 37);  // every code but 4, 5, 6 and the internal mobs 40..47
    EXPECT_EQ(legendCode('?'), -1);
    EXPECT_EQ(legendCode('z'), -1);
    EXPECT_EQ(legendCode(0), -1);
}

TEST(MapSourceTest, ReadsRoomsTablesAndExits)
{
    const std::string header = writeSource("world_ok.txt", "start 3 2 40 168\ncapsule 4 2 24 168\nrules 0\n");
    const std::string rooms = writeSource("rooms_ok.txt", std::string(ROOM_A) + "\n" + ROOM_B);
    MapSourceError error;
    ASSERT_TRUE(readMapSources({header, rooms}, map, error)) << error.text();
    const int a = roomIndexOf(3, 2), b = roomIndexOf(4, 2);
    EXPECT_EQ(map.start[0], 3);
    EXPECT_EQ(map.start[3], 168);
    EXPECT_EQ(map.capsule[2], 24);
    EXPECT_EQ(map.roomTileset[a], 4);
    EXPECT_EQ(map.roomItem[a], 12);
    EXPECT_EQ(map.roomPrice[a], 30);
    EXPECT_EQ(map.block(3 * 16 + 6, 2 * 6 + 5), BLOCK_SHOP);
    EXPECT_EQ(map.block(3 * 16 + 8, 2 * 6 + 5), BLOCK_ROOM_ITEM);
    EXPECT_EQ(map.roomFlags[a], ROOM_EXIT_RIGHT);
    EXPECT_EQ(map.roomFlags[b], ROOM_EXIT_LEFT | ROOM_FINAL);
    EXPECT_EQ(map.roomFlags[roomIndexOf(5, 2)], 0) << "a room no source names stays unused";
    // Written already fixed up: fix-up has nothing to change.
    for (const std::string& c : fixUpChanges(map))
        ADD_FAILURE() << c;
}

TEST(MapSourceTest, ErrorsNameTheLine)
{
    struct Case {
        const char* text;
        int line;
        const char* says;
    };
    const Case cases[] = {
        {"room 1,1\n|################|\n|#.....%........#|\n", 3, "unknown block character"},
        {"room 1,1\n|###############|\n", 2, "16 block characters"},
        {"room 1,1\n|################|\n|################|\n", 3, "not 6"},
        {"room 16,1\n", 1, "inside 16 x 8"},
        {"tileset 3\n", 1, "outside a room"},
        {"room 1,1\ntileset 11\n", 2, "tileset is"},
        {"room 1,1\nitem 40\n", 2, "item is"},
        {"start 7 3 120\n", 1, "start needs"},
        {"colour 3\n", 1, "unknown key"},
        {"|################|\n", 1, "outside a room"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MapSourceError error;
        EXPECT_FALSE(readMapSources({writeSource("bad.txt", c.text)}, map, error));
        EXPECT_EQ(error.line, c.line);
        EXPECT_NE(error.message.find(c.says), std::string::npos) << error.text();
    }
    MapSourceError error;
    const std::string twice = writeSource("twice.txt", ROOM_B);
    EXPECT_FALSE(readMapSources({twice, twice}, map, error));
    EXPECT_NE(error.message.find("given twice"), std::string::npos) << error.message;
}

TEST(MapSourceTest, FixUpChangesNameRoomAndBlock)
{
    // Air over rock would become floor; a ladder standing on rock would end in a foot.
    const std::string rooms = writeSource("unfixed.txt",
                                          "room 2,5\n"
                                          "|################|\n"
                                          "|#..............#|\n"
                                          "|#..............#|\n"
                                          "|#..........#...#|\n"
                                          "|#.....H........#|\n"
                                          "|#_____H________#|\n");
    MapSourceError error;
    ASSERT_TRUE(readMapSources({rooms}, map, error)) << error.text();
    const std::vector<std::string> changes = fixUpChanges(map);
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0], "room 2,5 column 6 row 3: '.' -> 'T'");
    // A ladder written as 'H' down to row 5 carries on into the ceiling of the room below (it
    // must end in a foot, 'h'): the change is reported in that room.
    EXPECT_EQ(changes[1], "room 2,6 column 6 row 0: '#' -> 'h'");
    EXPECT_EQ(changes[2], "room 2,5 column 11 row 2: '.' -> '_'");
}
