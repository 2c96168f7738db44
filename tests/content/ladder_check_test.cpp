// The map builder's ladder check: a ledge that ends right beside a ladder partway up is refused;
// the same ledge a block away, a landing at the ladder's top, rock beside it and a ladder step are
// not. Each case is one room read from its text source, as the builder reads the story world.

#include "tools/mapbuild/ladder_check.h"
#include "tools/mapbuild/map_source.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

t_map map;

std::vector<std::string> ledgesIn(const std::string& grid)
{
    const std::string name = "ladder_room.txt";
    std::ofstream(name) << "room 4,2\n" << grid;
    MapSourceError error;
    EXPECT_TRUE(readMapSources({name}, map, error)) << error.text();
    EXPECT_TRUE(fixUpChanges(map).empty()) << grid;
    return blockedLadders(map);
}

} // namespace

TEST(LadderCheckTest, RefusesOnlyALedgeEndingBesideALadderPartwayUp)
{
    struct Case {
        const char* what;
        const char* grid;
        const char* found;  // nullptr: nothing to report
    };
    const Case cases[] = {
        {"a platform's end left of the ladder, which goes on above it",
         "|################|\n"
         "|#.......T......#|\n"
         "|#.....__H......#|\n"
         "|#.......H......#|\n"
         "|#.......H......#|\n"
         "|#_______h______#|\n",
         "room 4,2 column 8 row 2: the ledge at column 7 ends beside the ladder"},
        {"a platform's end right of the ladder",
         "|################|\n"
         "|#...T..........#|\n"
         "|#...H..........#|\n"
         "|#...H__........#|\n"
         "|#...H..........#|\n"
         "|#___h__________#|\n",
         "room 4,2 column 4 row 3: the ledge at column 5 ends beside the ladder"},
        {"the same platform a block away",
         "|################|\n"
         "|#.......T......#|\n"
         "|#....__.H......#|\n"
         "|#.......H......#|\n"
         "|#.......H......#|\n"
         "|#_______h______#|\n",
         nullptr},
        {"a landing at the ladder's top",
         "|################|\n"
         "|#..............#|\n"
         "|#.....__T......#|\n"
         "|#.......H......#|\n"
         "|#.......H......#|\n"
         "|#_______h______#|\n",
         nullptr},
        {"rock beside the ladder over a corridor",
         "|################|\n"
         "|#.......T......#|\n"
         "|#.......H__....#|\n"
         "|#.......H##....#|\n"
         "|#.......H......#|\n"
         "|#_______h______#|\n",
         nullptr},
        {"a ladder step beside it (open from below)",
         "|################|\n"
         "|#.......T......#|\n"
         "|#....._TH......#|\n"
         "|#.......H......#|\n"
         "|#.......H......#|\n"
         "|#_______h______#|\n",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> found = ledgesIn(c.grid);
        if (!c.found) {
            EXPECT_TRUE(found.empty()) << found.front();
            continue;
        }
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].rfind(c.found, 0), 0u) << found[0];
    }
}
