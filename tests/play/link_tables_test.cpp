// Every link table once start-up has connected the game: no entry is left empty.
#include "game/actors/actor_links.h"
#include "game/actors/mob_links.h"
#include "game/app/game_links.h"
#include "game/editor/editor_links.h"
#include "game/troll/troll_links.h"
#include "game/ui/menu_links.h"
#include "game/world/world_links.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// A link table is a record of function pointers; its entries are read as raw slots, so that an
// entry added later is checked too without being listed here.
using AnyFunction = void (*)();

// The slot numbers of the empty entries, but for those at the given offsets.
template <class Table>
std::vector<size_t> missingEntries(const Table& table, std::initializer_list<size_t> optional)
{
    static_assert(sizeof(Table) % sizeof(AnyFunction) == 0, "a link table holds function pointers only");
    std::vector<size_t> missing;
    for (size_t offset = 0; offset < sizeof(Table); offset += sizeof(AnyFunction)) {
        AnyFunction entry;
        std::memcpy(&entry, reinterpret_cast<const char*>(&table) + offset, sizeof entry);
        if (!entry && std::find(optional.begin(), optional.end(), offset) == optional.end())
            missing.push_back(offset / sizeof(AnyFunction));
    }
    return missing;
}

TEST(LinkTables, EveryEntryOfEveryTableIsConnected)
{
    connectGameLinks();
    // Every part is there once start-up has run. The one optional entry is the troll link's
    // packet sink: null sends through Steam's networking, and tests capture packets there.
    EXPECT_THAT(missingEntries(actorLinks, {}), ::testing::IsEmpty()) << "actorLinks";
    EXPECT_THAT(missingEntries(mobLinks, {}), ::testing::IsEmpty()) << "mobLinks";
    EXPECT_THAT(missingEntries(worldLinks, {}), ::testing::IsEmpty()) << "worldLinks";
    EXPECT_THAT(missingEntries(editorLinks, {}), ::testing::IsEmpty()) << "editorLinks";
    EXPECT_THAT(missingEntries(menuLinks, {}), ::testing::IsEmpty()) << "menuLinks";
    EXPECT_THAT(missingEntries(trollLinks, {offsetof(t_trollLinks, sendPacket)}), ::testing::IsEmpty()) << "trollLinks";
}

// The checker itself: an empty entry is found by its slot, unless it is named optional.
TEST(LinkTables, AnEmptyEntryIsFoundUnlessOptional)
{
    t_worldLinks links{};
    EXPECT_EQ(missingEntries(links, {}).size(), sizeof links / sizeof(AnyFunction));
    links.storyMap = [] { return 1; };
    const std::vector<size_t> missing = missingEntries(links, {});
    EXPECT_EQ(std::count(missing.begin(), missing.end(), offsetof(t_worldLinks, storyMap) / sizeof(AnyFunction)), 0);
    EXPECT_THAT(missingEntries(links, {offsetof(t_worldLinks, spawnMob)}),
                ::testing::Not(::testing::Contains(offsetof(t_worldLinks, spawnMob) / sizeof(AnyFunction))));
}

} // namespace
