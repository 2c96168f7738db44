#include "game/ui/speedrun_table.h"

#include "engine/files/file.h"
#include "engine/memory/fatal.h"

#include <cstring>

t_speedrunTable speedrunTable;

namespace {

// Reads one line: a field ends at CR, LF or the end of the text, and a CR LF pair counts as one
// line end. Name and address lines longer than the field are fatal (the shipped table is ours and
// must fit); a longer time line is cut to the field and the rest of the line skipped.
struct LineReader {
    const unsigned char* text;
    int size;
    int pos = 0;

    void readField(char* out, int limit, bool fatalWhenLong)
    {
        int length = 0;
        while (pos < size && text[pos] != '\r' && text[pos] != '\n') {
            if (length == limit) {
                if (fatalWhenLong)
                    fatalError("too many chars in name");
            } else {
                out[length++] = char(text[pos]);
            }
            pos++;
        }
        out[length] = 0;
        if (pos < size && text[pos] == '\r')
            pos++;
        if (pos < size && text[pos] == '\n')
            pos++;
    }
};

} // namespace

void t_speedrunTable::parse(const unsigned char* text, int size)
{
    std::memset(names, 0, sizeof names);
    std::memset(videoUrls, 0, sizeof videoUrls);
    std::memset(times, 0, sizeof times);
    if (!text || size <= 0)
        return;
    LineReader reader{text, size};
    for (int row = 0; row < SPEEDRUN_ROWS; row++) {
        reader.readField(names[row], SPEEDRUN_NAME_SIZE - 1, true);
        reader.readField(videoUrls[row], SPEEDRUN_URL_SIZE - 4, true);
        reader.readField(times[row], SPEEDRUN_TIME_SIZE - 1, false);
    }
}

void t_speedrunTable::load(const char* fileName)
{
    parse(nullptr, 0);
    tv_file file;
    if (!file.openForRead(fileName))
        return;
    parse(file.start, file.size());
    file.close();
}

const char* t_speedrunTable::videoUrlOf(int row) const
{
    if (row < 0 || row >= SPEEDRUN_ROWS || names[row][0] == '-' || videoUrls[row][0] == 0)
        return nullptr;
    return videoUrls[row];
}
