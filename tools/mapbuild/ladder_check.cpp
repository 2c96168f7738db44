/*
 * Reports each place in the world where a ledge end stands beside a ladder that goes on upward,
 * one text line per case. RoomCells expands a room's blocks into collision cells and reads
 * anything outside the room as solid. blockedLadders walks each room's ladder cells and tests the
 * cell column on either side of the two-cell ladder pair.
 */
#include "tools/mapbuild/ladder_check.h"

#include "game/world/blocks.h"
#include "game/world/room.h"

#include <sstream>

namespace {

// One room's collision cells as the game derives them from its blocks; outside the room is solid.
struct RoomCells {
    // Indexed [column][row]: block c,r fills cell columns 2c..2c+1 and cell rows 4r..4r+3.
    int8_t cells[ROOM_CELLS_X][ROOM_CELLS_Y];

    RoomCells(const t_map& map, int roomX, int roomY)
    {
        for (int c = 0; c < ROOM_BLOCKS_X; c++)
            for (int r = 0; r < ROOM_BLOCKS_Y; r++) {
                int8_t block[8];
                blockCells(map.block(roomX * ROOM_BLOCKS_X + c, roomY * ROOM_BLOCKS_Y + r), block);
                // block[i] runs two cells per row, so i = 5 lands in column 2c+1, row 4r+2.
                for (int i = 0; i < 8; i++)
                    cells[2 * c + i % 2][4 * r + i / 2] = block[i];
            }
    }
    int at(int column, int row) const
    {
        if (column < 0 || column >= ROOM_CELLS_X || row < 0 || row >= ROOM_CELLS_Y)
            return CELL_SOLID;
        return cells[column][row];
    }
    bool solid(int column, int row) const { return (at(column, row) & CELL_SOLID) != 0; }
};

} // namespace

std::vector<std::string> blockedLadders(const t_map& map)
{
    std::vector<std::string> found;
    for (int roomX = 0; roomX < WORLD_ROOMS_X; roomX++)
        for (int roomY = 0; roomY < WORLD_ROOMS_Y; roomY++) {
            const RoomCells room(map, roomX, roomY);
            for (int ladder = 0; ladder < ROOM_CELLS_X; ladder += 2)
                for (int row = 1; row < ROOM_CELLS_Y; row++) {
                    // Only a ladder cell whose upper neighbour is also ladder counts; starting at
                    // row 1 keeps row - 1 inside the room.
                    if (room.at(ladder, row) != CELL_LADDER || room.at(ladder, row - 1) != CELL_LADDER)
                        continue;
                    for (int side : {ladder - 1, ladder + 2}) {
                        if (side < 0 || side >= ROOM_CELLS_X)
                            continue;
                        // A ledge end is solid here with open cells above and below; on the bottom
                        // cell row, row + 1 reads solid through at(), so nothing is reported
                        // there.
                        if (!room.solid(side, row) || room.solid(side, row - 1) || room.solid(side, row + 1))
                            continue;
                        std::ostringstream s;
                        // Cell numbers become block numbers, e.g. cell row 9 is block row 2.
                        s << "room " << roomX << "," << roomY << " column " << ladder / 2 << " row " << row / 4
                          << ": the ledge at column " << side / 2
                          << " ends beside the ladder and stops a climber's head; leave a block between them or end"
                             " the ledge in a ladder top";
                        found.push_back(s.str());
                    }
                }
        }
    return found;
}
