// Reading and writing the text form of the world map (format in content/README.md).

#include "tools/mapbuild/map_source.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Index = block code. Codes without a character here cannot be authored: 4 means nothing, 5 and
// 6 only exist in the current room's copy, 40.. are mobs the game spawns itself.
const char* const LEGEND =
    "#_.w??"  // 0 rock, 1 floor, 2 air, 3 fire pit, (4), (5)
    "?$hHT|"  // (6), 7 shop, 8 ladder foot, 9 ladder, 10 ladder top, 11 wall
    "=BLDRP"  // 12 solid, 13 breakable block, 14 laser turret, 15 drone, 16 rocket soldier, 17 spike piston
    "GCJIMQ"  // 18 gunner (hangs), 19 crawler, 20 hopper, 21 item container, 22 hidden mine, 23 cube block
    "FpV+@^"  // 24 flying gunner, 25 gun piston, 26 vertical gunner, 27 door, 28 boss, 29 spike trap
    "O*fXKu"  // 30 barrel block, 31 room item, 32 flame soldier, 33 chaser, 34 charger, 35 fire pot
    "Y!mt";   // 36 phantom, 37 fire column, 38 medic, 39 turret (hangs)
// The legend's length bounds legendChar: any code at or past it prints as '?'.
const int LEGEND_CODES = int(std::strlen(LEGEND));

// Only these three codes block the exit test; every other code, mobs included, counts as open.
bool solidCode(int code) { return code == BLOCK_ROCK || code == BLOCK_WALL || code == BLOCK_SOLID; }

// Codes through which the room above lets the hero down into this one.
bool passesDown(int code) { return code == BLOCK_AIR || code == BLOCK_LADDER || code == BLOCK_LADDER_TOP; }

bool isInt(const std::string& s, int& value)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    // Base 0 lets strtol take "0x10" as 16 and a leading zero as octal, so "010" reads as 8; any
    // trailing character fails the whole word.
    const long v = std::strtol(s.c_str(), &end, 0);
    if (*end != 0)
        return false;
    value = int(v);
    return true;
}

// Holds references to the caller's map, error and room list, so one room list spans all files and
// a room repeated in a later file is still caught.
struct Reader {
    const std::string& path;
    t_map& map;
    std::vector<int>& roomsSeen;
    MapSourceError& error;
    int lineNo = 0;
    // roomX of -1 means no room header has been read yet.
    int roomX = -1, roomY = -1;
    int gridRows = 0;

    bool fail(const std::string& message)
    {
        error.file = path;
        error.line = lineNo;
        error.message = message;
        return false;
    }
    bool roomOpen() const { return roomX >= 0; }
    int roomIndex() const { return roomIndexOf(roomX, roomY); }

    // Runs when a new room starts and at end of file, so an open room must have exactly
    // ROOM_BLOCKS_Y grid rows before anything else is read.
    bool finishRoom()
    {
        if (roomOpen() && gridRows != ROOM_BLOCKS_Y)
            return fail("room " + std::to_string(roomX) + "," + std::to_string(roomY) + " has " +
                        std::to_string(gridRows) + " grid rows, not 6");
        return true;
    }

    bool gridLine(const std::string& line)
    {
        if (!roomOpen())
            return fail("grid row outside a room");
        if (gridRows >= ROOM_BLOCKS_Y)
            return fail("more than 6 grid rows");
        // The line starts at its first '|', so leading blanks are allowed, but any character after
        // the closing bar breaks the length test.
        if (line.size() != ROOM_BLOCKS_X + 2 || line.back() != '|')
            return fail("a grid row is '|' + 16 block characters + '|'");
        for (int c = 0; c < ROOM_BLOCKS_X; c++) {
            // Characters sit at 1..ROOM_BLOCKS_X, between the bars; a row is written into the map
            // as soon as it is read.
            const int code = legendCode(line[size_t(c) + 1]);
            if (code < 0)
                return fail(std::string("unknown block character '") + line[size_t(c) + 1] + "'");
            map.block(roomX * ROOM_BLOCKS_X + c, roomY * ROOM_BLOCKS_Y + gridRows) = uint8_t(code);
        }
        gridRows++;
        return true;
    }

    bool keyLine(const std::vector<std::string>& w)
    {
        const std::string& key = w[0];
        int v = 0;
        if (key == "room") {
            // The previous room is checked for its row count before the new header replaces it.
            if (!finishRoom())
                return false;
            if (w.size() < 2)
                return fail("room needs x,y");
            const size_t comma = w[1].find(',');
            int x = 0, y = 0;
            // "3,2" gives x = 3, y = 2; "3," fails because isInt rejects the empty part.
            if (comma == std::string::npos || !isInt(w[1].substr(0, comma), x) || !isInt(w[1].substr(comma + 1), y) ||
                x < 0 || x >= WORLD_ROOMS_X || y < 0 || y >= WORLD_ROOMS_Y)
                return fail("room needs x,y inside 16 x 8");
            for (int seen : roomsSeen)
                if (seen == roomIndexOf(x, y))
                    return fail("room " + w[1] + " is given twice");
            roomX = x;
            roomY = y;
            gridRows = 0;
            roomsSeen.push_back(roomIndex());
            return true;
        }
        // All four values must fit a byte; the first two, the room, are further bounded by the
        // world size.
        if (key == "start" || key == "capsule") {
            int p[4];
            if (w.size() != 5)
                return fail(key + " needs room x, room y, x, y");
            for (int i = 0; i < 4; i++)
                if (!isInt(w[size_t(i) + 1], p[i]) || p[i] < 0 || p[i] > 255)
                    return fail(key + " needs four numbers 0..255");
            if (p[0] >= WORLD_ROOMS_X || p[1] >= WORLD_ROOMS_Y)
                return fail(key + " room outside 16 x 8");
            uint8_t* dest = key == "start" ? map.start : map.capsule;
            for (int i = 0; i < 4; i++)
                dest[i] = uint8_t(p[i]);
            return true;
        }
        // Any integer is stored here without a range check.
        if (key == "rules" || key == "startitems" || key == "timelimit") {
            if (w.size() != 2 || !isInt(w[1], v))
                return fail(key + " needs one number");
            (key == "rules" ? map.flags : key == "startitems" ? map.startItems : map.timeLimitMinutes) = v;
            return true;
        }
        // Words are rejoined with single spaces, so runs of blanks collapse; the text must leave
        // room for a terminating zero, and the buffer is zeroed first so no old bytes remain after
        // it.
        if (key == "title" || key == "description") {
            std::string text;
            for (size_t i = 1; i < w.size(); i++)
                text += (i > 1 ? " " : "") + w[i];
            char* dest = key == "title" ? map.title : map.description;
            const size_t size = key == "title" ? sizeof map.title : sizeof map.description;
            if (text.size() >= size)
                return fail(key + " too long");
            std::memset(dest, 0, size);
            std::memcpy(dest, text.data(), text.size());
            return true;
        }
        // World keys above are accepted anywhere; the four room keys below need an open room.
        if (key != "tileset" && key != "item" && key != "price" && key != "flags")
            return fail("unknown key '" + key + "'");
        if (!roomOpen())
            return fail("'" + key + "' outside a room");
        if (key == "tileset" || key == "item" || key == "price") {
            if (w.size() != 2 || !isInt(w[1], v))
                return fail(key + " needs one number");
            if (key == "tileset") {
                // Built-in slots run from 0 to BUILTIN_TILESETS - 1; 15 is the only other value
                // taken.
                if (!(v >= 0 && v < BUILTIN_TILESETS) && v != 15)
                    return fail("tileset is 0..9 or 15");
                map.roomTileset[roomIndex()] = int8_t(v);
            } else if (key == "item") {
                if (v < 0 || v > 32)
                    return fail("item is 0..32");
                map.roomItem[roomIndex()] = int8_t(v);
            } else {
                if (v < 0 || v > 255)
                    return fail("price is 0..255");
                map.roomPrice[roomIndex()] = uint8_t(v);
            }
            return true;
        }
        // Flags are only ORed in, so several flags lines in one room add up; "-" sets nothing.
        if (key == "flags") {
            for (size_t i = 1; i < w.size(); i++) {
                if (w[i] == "shown")
                    map.roomFlags[roomIndex()] |= ROOM_EXITS_UNLOCKED;
                else if (w[i] == "final")
                    map.roomFlags[roomIndex()] |= ROOM_FINAL;
                else if (w[i] != "-")
                    return fail("room flags are 'shown', 'final' or '-'");
            }
            return true;
        }
        return fail("unknown key '" + key + "'");
    }

    bool run()
    {
        std::ifstream in(path);
        if (!in)
            return fail("cannot open");
        std::string line;
        while (std::getline(in, line)) {
            // Counted before anything is parsed, so error lines are 1-based.
            lineNo++;
            // Drops the carriage return of CRLF files before the length and '#' tests.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            size_t first = line.find_first_not_of(" \t");
            // Grid rows start with '|', so '#' can only open a comment.
            if (first == std::string::npos || line[first] == '#')
                continue;
            if (line[first] == '|') {
                if (!gridLine(line.substr(first)))
                    return false;
                continue;
            }
            // A comment may follow the header words after "#".
            const size_t hash = line.find('#', first);
            // Everything from the first '#' on is cut before the words are split, so a '#' inside
            // a title or description ends it there.
            std::istringstream words(line.substr(first, hash == std::string::npos ? std::string::npos : hash - first));
            std::vector<std::string> w;
            for (std::string s; words >> s;)
                w.push_back(s);
            if (!w.empty() && !keyLine(w))
                return false;
        }
        // Closes the last room of the file; a file with no room header passes.
        return finishRoom();
    }
};

} // namespace

std::string MapSourceError::text() const
{
    // Gives "path:line: message", the line being 0 when the file could not be opened.
    return file + ":" + std::to_string(line) + ": " + message;
}

char legendChar(int code)
{
    if (code < 0 || code >= LEGEND_CODES)
        return '?';
    return LEGEND[code];
}

int legendCode(char c)
{
    // '?' appears several times in the legend for codes without a character, so it must be refused
    // before strchr would return its first position.
    if (c == '?')
        return -1;
    const char* at = std::strchr(LEGEND, c);
    // strchr also finds the terminating zero, so a NUL character is refused here.
    return at && c ? int(at - LEGEND) : -1;
}

bool readMapSource(const std::string& path, t_map& map, std::vector<int>& roomsSeen, MapSourceError& error)
{
    Reader r{path, map, roomsSeen, error};
    return r.run();
}

bool readMapSources(const std::vector<std::string>& paths, t_map& map, MapSourceError& error)
{
    // Clearing first makes every unnamed room rock with a zero flag byte; reading stops at the
    // first failing file, leaving the map partly filled.
    map.clear();
    std::vector<int> seen;
    for (const std::string& p : paths)
        if (!readMapSource(p, map, seen, error))
            return false;
    // The marker makes each read room nonzero so deriveExitFlags, which skips zero flag bytes,
    // handles it.
    for (int room : seen)
        map.roomFlags[room] |= 0x80;  // marks a used room until the exits are known
    deriveExitFlags(map);
    return true;
}

void deriveExitFlags(t_map& map)
{
    for (int rx = 0; rx < WORLD_ROOMS_X; rx++)
        for (int ry = 0; ry < WORLD_ROOMS_Y; ry++) {
            uint8_t& f = map.roomFlags[roomIndexOf(rx, ry)];
            // A zero flag byte marks a room no source named.
            if (!f)
                continue;
            // Keeps only the authored bits, dropping stale exit bits and the 0x80 marker, so the
            // exits are always recomputed from the grid.
            f &= uint8_t(ROOM_EXITS_UNLOCKED | ROOM_FINAL);
            const int c0 = rx * ROOM_BLOCKS_X, r0 = ry * ROOM_BLOCKS_Y;
            for (int r = 1; r < ROOM_BLOCKS_Y; r++) {
                // Rows 1..5 are tested, never row 0. For room 2,1, c0 = 32: the left exit needs
                // columns 32 and 31 open in the same row; c0 + 15 and c0 + 16 are this room's last
                // column and the next room's first.
                if (rx > 0 && !solidCode(map.block(c0, r0 + r)) && !solidCode(map.block(c0 - 1, r0 + r)))
                    f |= ROOM_EXIT_LEFT;
                if (rx < WORLD_ROOMS_X - 1 && !solidCode(map.block(c0 + 15, r0 + r)) &&
                    !solidCode(map.block(c0 + 16, r0 + r)))
                    f |= ROOM_EXIT_RIGHT;
            }
            for (int c = 0; c < ROOM_BLOCKS_X; c++) {
                // r0 - 1 is the bottom row of the room above, which must pass the hero down; r0 +
                // 5 and r0 + 6 are this room's bottom row and the first row of the room below.
                if (ry > 0 && passesDown(map.block(c0 + c, r0 - 1)) && !solidCode(map.block(c0 + c, r0)))
                    f |= ROOM_EXIT_UP;
                if (ry < WORLD_ROOMS_Y - 1 && passesDown(map.block(c0 + c, r0 + 5)) &&
                    !solidCode(map.block(c0 + c, r0 + 6)))
                    f |= ROOM_EXIT_DOWN;
            }
            // A used room keeps a nonzero flag byte even when sealed.
            if (!f)
                f = ROOM_EXITS_UNLOCKED;
        }
}

// Writes only the room header and grid, not its flags; a code without a legend character prints
// '?', which the reader refuses.
std::string roomSourceText(const t_map& map, int roomX, int roomY)
{
    const int i = roomIndexOf(roomX, roomY);
    std::ostringstream out;
    out << "room " << roomX << "," << roomY << "\n";
    out << "tileset " << int(map.roomTileset[i]) << "\nitem " << int(map.roomItem[i]) << "\nprice "
        << int(map.roomPrice[i]) << "\n";
    for (int r = 0; r < ROOM_BLOCKS_Y; r++) {
        out << '|';
        for (int c = 0; c < ROOM_BLOCKS_X; c++)
            out << legendChar(map.block(roomX * ROOM_BLOCKS_X + c, roomY * ROOM_BLOCKS_Y + r));
        out << "|\n";
    }
    return out.str();
}

std::vector<std::string> fixUpChanges(const t_map& map)
{
    // The fix-up runs on a separate copy, so the map passed in stays unchanged.
    static t_map fixed;
    fixed = map;
    fixed.fixUp();
    std::vector<std::string> changes;
    for (int c = 0; c < WORLD_COLUMNS; c++)
        for (int r = 0; r < WORLD_ROWS; r++)
            if (map.block(c, r) != fixed.block(c, r)) {
                std::ostringstream s;
                // Positions are split into room and block within it: column 35, row 9 is room 2,1
                // column 3 row 3.
                s << "room " << c / ROOM_BLOCKS_X << "," << r / ROOM_BLOCKS_Y << " column " << c % ROOM_BLOCKS_X
                  << " row " << r % ROOM_BLOCKS_Y << ": '" << legendChar(map.block(c, r)) << "' -> '"
                  << legendChar(fixed.block(c, r)) << "'";
                changes.push_back(s.str());
            }
    return changes;
}
