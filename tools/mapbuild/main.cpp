// mapbuild: reads the world's text sources, refuses a world that fix-up would still change, and
// writes the MAP_ file through the game's own map writer (with the shipped hero picture), and a
// picture of the whole world. It also refuses a ledge that ends beside a ladder and stops a climber,
// and an observation-deck room that shows a ladder, floor, wall or item under the corridor picture
// the game draws over it (read from the game folder's image/back_pasillo.idb).
//
//   mapbuild --game-dir DIR --out FILE [--picture PNG] [--print-fixed] SOURCE...
//
// --game-dir is the game folder whose image/characters.idb supplies the hero picture a map file
// carries and whose image/back_pasillo.idb holds the decks' corridor picture; --print-fixed prints
// every room fix-up would change in the source form, for pasting.

#include "engine/render/gl_backend.h"
#include "engine/render/gl_recorder.h"
#include "game/core/image_banks.h"
#include "game/core/bank_pictures.h"
#include "tools/mapbuild/deck_check.h"
#include "tools/mapbuild/ladder_check.h"
#include "tools/mapbuild/map_source.h"
#include "tools/mapbuild/world_picture.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <set>
#include <string>
#include <vector>

namespace {

t_map source;
t_map fixedCopy;

int usage()
{
    std::fprintf(stderr, "usage: mapbuild --game-dir DIR --out FILE [--picture PNG] [--print-fixed] SOURCE...\n");
    return 2;
}

// The rooms of the observation decks against the corridor picture the game draws over them.
int checkDecks(const std::string& gameDir)
{
    t_idb deckBank{};
    t_deckPicture picture;
    const bool read = deckBank.loadFile("image/back_pasillo.idb", 1, 0) == 1 && deckPictureOf(deckBank, picture);
    deckBank.free(1);
    if (!read) {
        std::fprintf(stderr, "mapbuild: %s/image/back_pasillo.idb has no corridor picture\n", gameDir.c_str());
        return 1;
    }
    const std::vector<std::string> covered = blocksUnderDeckPicture(source, picture);
    if (covered.empty())
        return 0;
    std::fprintf(stderr, "mapbuild: %zu blocks of the observation decks lie under the corridor picture:\n",
                 covered.size());
    for (const std::string& c : covered)
        std::fprintf(stderr, "  %s\n", c.c_str());
    return 1;
}

std::string absolute(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd))
        return path;
    return std::string(cwd) + "/" + path;
}

} // namespace

int main(int argc, char** argv)
{
    std::string gameDir, out, picture;
    bool printFixed = false;
    std::vector<std::string> sources;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--game-dir" && i + 1 < argc)
            gameDir = argv[++i];
        else if (a == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (a == "--picture" && i + 1 < argc)
            picture = argv[++i];
        else if (a == "--print-fixed")
            printFixed = true;
        else if (!a.empty() && a[0] == '-')
            return usage();
        else
            sources.push_back(absolute(a));
    }
    if (gameDir.empty() || out.empty() || sources.empty())
        return usage();
    out = absolute(out);
    if (!picture.empty())
        picture = absolute(picture);

    MapSourceError error;
    if (!readMapSources(sources, source, error)) {
        std::fprintf(stderr, "mapbuild: %s\n", error.text().c_str());
        return 1;
    }
    const std::vector<std::string> changes = fixUpChanges(source);
    if (!changes.empty()) {
        std::fprintf(stderr, "mapbuild: fix-up would still change %zu blocks; the game never fixes this map up:\n",
                     changes.size());
        for (const std::string& c : changes)
            std::fprintf(stderr, "  %s\n", c.c_str());
        if (printFixed) {
            fixedCopy = source;
            fixedCopy.fixUp();
            std::set<std::pair<int, int>> rooms;
            for (int c = 0; c < WORLD_COLUMNS; c++)
                for (int r = 0; r < WORLD_ROWS; r++)
                    if (source.block(c, r) != fixedCopy.block(c, r))
                        rooms.insert({c / ROOM_BLOCKS_X, r / ROOM_BLOCKS_Y});
            for (auto [x, y] : rooms)
                std::printf("%s\n", roomSourceText(fixedCopy, x, y).c_str());
        }
        return 1;
    }
    const std::vector<std::string> ledges = blockedLadders(source);
    if (!ledges.empty()) {
        std::fprintf(stderr, "mapbuild: %zu ledges end beside a ladder and stop a climber's head:\n", ledges.size());
        for (const std::string& l : ledges)
            std::fprintf(stderr, "  %s\n", l.c_str());
        return 1;
    }

    try {
        if (!picture.empty())
            drawWorldPicture(source, picture);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mapbuild: %s: %s\n", picture.c_str(), e.what());
        return 1;
    }

    // The file carries the hero picture: the shipped one, read from the game folder's bank over
    // the recording backend (no window needed).
    if (chdir(gameDir.c_str()) != 0) {
        std::fprintf(stderr, "mapbuild: cannot enter %s\n", gameDir.c_str());
        return 1;
    }
    setGlBackend(&glBackendRecorder);
    if (checkDecks(gameDir) != 0)
        return 1;
    if (!loadImageBank(bankCharacters, "image/characters.idb", 1) || !bankPicture(bankCharacters, 4)) {
        std::fprintf(stderr, "mapbuild: %s/image/characters.idb has no hero picture\n", gameDir.c_str());
        return 1;
    }
    worldMap = source;
    std::memset(mobSkinFlags, 0, sizeof mobSkinFlags);
    std::memset(customTilesetSlots, 0, sizeof customTilesetSlots);
    const int written = worldMap.save(out.c_str(), 0);
    bankCharacters.free(1);
    if (!written) {
        std::fprintf(stderr, "mapbuild: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
