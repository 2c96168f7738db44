#pragma once
// A block-level model of where the hero can go in a world map, for the story map's checks: he
// stands on floors and ladders, walks to the next block of his row, falls through open blocks,
// climbs ladders, jumps one block up onto a neighbour's floor, and passes doors, barrels, dark
// rooms and the mined room only with the item that opens them. Gaps are never jumped across,
// so the model errs on the side of "unreachable".

#include "game/world/map.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <set>
#include <utility>
#include <vector>

namespace reach {

constexpr int ITEM_IDS = 33;
using Items = std::set<int>;
using Node = int;  // world column * WORLD_ROWS + world row

inline Node node(int column, int row) { return column * WORLD_ROWS + row; }
inline int columnOf(Node n) { return n / WORLD_ROWS; }
inline int rowOf(Node n) { return n % WORLD_ROWS; }
inline int roomOf(Node n) { return roomIndexOf(columnOf(n) / ROOM_BLOCKS_X, rowOf(n) / ROOM_BLOCKS_Y); }

inline bool solidCode(int c) { return c == 0 || c == 5 || c == 6 || c == 11 || c == 12; }
inline bool ladderCode(int c) { return c == BLOCK_LADDER || c == BLOCK_LADDER_FOOT; }
// Blocks whose bottom cells hold the hero (floors, mob spawns standing on a floor, ladders).
inline bool standCode(int c)
{
    const int s = int8_t(uint8_t(c));
    return s == 1 || s == 3 || s == 4 || s == 7 || s == 8 || s == 9 || s == 10 || (s >= 13 && s <= 17) ||
           (s >= 19 && s <= 38) || s >= 40;
}
// Blocks the hero rises through (no solid cells).
inline bool riseCode(int c) { return c == BLOCK_AIR || c == 18 || c == 39 || c == BLOCK_LADDER || c == BLOCK_LADDER_TOP; }

struct World {
    const t_map& map;
    Items items;
    bool gateDark = true;    // dark rooms closed until NIGHT VISION
    bool gateMines = true;   // the mined room closed until MINE DETECTOR
    std::set<int> onlyRooms; // when not empty, the hero keeps to these rooms

    explicit World(const t_map& m) : map(m) {}

    int code(int column, int row) const { return map.block(column, row); }
    bool has(int item) const { return items.count(item) != 0; }
    bool roomOpen(int room) const
    {
        if (!onlyRooms.empty() && !onlyRooms.count(room))
            return false;
        if (gateDark && map.roomTileset[room] == 1 && !has(4))
            return false;
        if (gateMines && room == roomIndexOf(10, 5) && !has(1))
            return false;
        return true;
    }
    // Open to the hero: not rock, not a shut door or a barrel he cannot break, in an open room.
    bool open(int column, int row) const
    {
        if (column < 0 || column >= WORLD_COLUMNS || row < 0 || row >= WORLD_ROWS)
            return false;
        const int c = code(column, row);
        if (solidCode(c))
            return false;
        const int room = roomIndexOf(column / ROOM_BLOCKS_X, row / ROOM_BLOCKS_Y);
        if (c == 27 && !has(map.roomItem[room]))
            return false;
        if (c == 30 && !has(6))
            return false;
        return roomOpen(room);
    }
    // Where the hero comes to rest after entering an open block: he falls until he stands.
    int settle(int column, int row) const
    {
        for (; row < WORLD_ROWS && open(column, row); row++)
            if (standCode(code(column, row)))
                return node(column, row);
        return -1;
    }
    std::vector<Node> moves(Node n) const
    {
        std::vector<Node> out;
        const int c = columnOf(n), r = rowOf(n), here = code(c, r);
        auto add = [&](int to) {
            if (to >= 0)
                out.push_back(to);
        };
        for (int d : {-1, 1})
            if (open(c + d, r))
                add(settle(c + d, r));
        // One block up: by ladder, or by a jump whose top lies in open air.
        if (r > 0 && open(c, r - 1) && riseCode(code(c, r - 1))) {
            if (standCode(code(c, r - 1)))
                add(node(c, r - 1));
            for (int d : {-1, 1})
                if (open(c + d, r - 1) && standCode(code(c + d, r - 1)))
                    add(node(c + d, r - 1));
        }
        if (ladderCode(here) && r > 0 && open(c, r - 1) && code(c, r - 1) != BLOCK_AIR)
            add(node(c, r - 1));
        // Down a ladder.
        if ((here == BLOCK_LADDER || here == BLOCK_LADDER_TOP) && open(c, r + 1) && ladderCode(code(c, r + 1)))
            add(node(c, r + 1));
        // The story map's false walls: a ladder beside them leads into the hidden rooms below.
        if (n == node(5 * 16 + 6, 6 * 6 + 5) && open(5 * 16 + 8, 7 * 6 + 1))
            add(settle(5 * 16 + 8, 7 * 6 + 1));
        if (n == node(9 * 16 + 6, 6 * 6 + 4) && open(9 * 16 + 8, 7 * 6 + 1))
            add(settle(9 * 16 + 8, 7 * 6 + 1));
        return out;
    }
    // Every node reachable from the start node, with the move count of the shortest way.
    std::vector<int> flood(Node from) const
    {
        std::vector<int> dist(WORLD_BLOCKS, -1);
        std::deque<Node> queue;
        if (from < 0)
            return dist;
        dist[std::size_t(from)] = 0;
        queue.push_back(from);
        while (!queue.empty()) {
            const Node n = queue.front();
            queue.pop_front();
            for (Node m : moves(n))
                if (dist[std::size_t(m)] < 0) {
                    dist[std::size_t(m)] = dist[std::size_t(n)] + 1;
                    queue.push_back(m);
                }
        }
        return dist;
    }
};

// The start node of the map: the block the hero starts in.
inline Node startNode(const t_map& map)
{
    return node(map.start[0] * ROOM_BLOCKS_X + map.start[2] / 16, map.start[1] * ROOM_BLOCKS_Y + (map.start[3] + 8) / 32);
}

// How a room hands out its item, read from its blocks and tables: a visible item or a container
// (found), a shop spot with a price (bought), or the boss (dropped). 0 when the room gives none.
enum Source { NONE, FOUND, SHOP, BOSS };
inline Source itemSource(const t_map& map, int rx, int ry, Node* where)
{
    for (int c = 0; c < ROOM_BLOCKS_X; c++)
        for (int r = 1; r < ROOM_BLOCKS_Y; r++) {
            const int column = rx * ROOM_BLOCKS_X + c, row = ry * ROOM_BLOCKS_Y + r;
            const int code = map.block(column, row);
            Source s = NONE;
            if (code == BLOCK_ROOM_ITEM || code == BLOCK_ITEM_CONTAINER)
                s = FOUND;
            else if (code == BLOCK_SHOP && map.roomPrice[roomIndexOf(rx, ry)] > 0)
                s = SHOP;
            else if (code == 28)
                s = BOSS;
            if (s != NONE) {
                if (where)
                    *where = node(column, row);
                return s;
            }
        }
    return NONE;
}

// Plays the collecting game: flood, take every item whose block is reached (a shop when its price
// fits the cube capacity of the batteries taken in earlier waves; the final boss only with
// ATOMIC POWER), repeat. Returns the items in the order of their waves.
struct Progress {
    std::vector<std::vector<int>> waves;
    Items owned;
    std::vector<int> dist;  // of the last flood
    std::vector<std::pair<int, int>> shopsTooDear;  // room, price
};
inline Progress collect(World w)
{
    Progress p;
    const Node start = startNode(w.map);
    for (;;) {
        w.items = p.owned;
        p.dist = w.flood(start);
        int batteries = 0;
        for (int b = 29; b <= 32; b++)
            batteries += int(p.owned.count(b));
        std::vector<int> wave;
        for (int rx = 0; rx < WORLD_ROOMS_X; rx++)
            for (int ry = 0; ry < WORLD_ROOMS_Y; ry++) {
                Node at = -1;
                const Source s = itemSource(w.map, rx, ry, &at);
                const int item = w.map.roomItem[roomIndexOf(rx, ry)];
                if (s == NONE || p.dist[std::size_t(at)] < 0)
                    continue;
                if (s == BOSS && item == 0 && !p.owned.count(21))
                    continue;
                const int key = s == BOSS && item == 0 ? 100 : item;  // 100: the final boss beaten
                if (p.owned.count(key))
                    continue;
                if (s == SHOP && w.map.roomPrice[roomIndexOf(rx, ry)] > 40 + 40 * batteries) {
                    p.shopsTooDear.push_back({roomIndexOf(rx, ry), w.map.roomPrice[roomIndexOf(rx, ry)]});
                    continue;
                }
                wave.push_back(key);
            }
        if (wave.empty())
            return p;
        p.shopsTooDear.clear();
        for (int i : wave)
            p.owned.insert(i);
        p.waves.push_back(wave);
    }
}

} // namespace reach
