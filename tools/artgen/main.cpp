// artgen: draws every image bank of the game as PNG textures plus a manifest per bank, the window
// icon, and contact sheets of all banks for a person to look at.
//
//   artgen <output folder> [--sheets <folder>] [--icon <file.ico>]
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "tools/artgen/bank.h"
#include "tools/artgen/banks.h"
#include "tools/artgen/icon.h"
#include "tools/artgen/png_write.h"

namespace artgen {

std::vector<Bank> buildAllBanks() {
    std::vector<Bank> banks;
    banks.push_back(buildMisc());
    banks.push_back(buildBoss());
    banks.push_back(buildCover());
    banks.push_back(buildEditor());
    banks.push_back(buildFire());
    banks.push_back(buildCharacters());
    banks.push_back(buildCharSelection());
    banks.push_back(buildLeaderboard());
    banks.push_back(buildTwitch());
    banks.push_back(buildComic());
    for (int l = 0; l < 4; ++l) banks.push_back(buildComicTexts(l));
    for (int s = 0; s < 10; ++s) banks.push_back(buildTileset(s));
    banks.push_back(buildTileset(15));
    return banks;
}

}  // namespace artgen

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: artgen <output folder> [--sheets <folder>] [--icon <file.ico>]\n");
        return 2;
    }
    std::string out = argv[1], sheets, icon;
    for (int i = 2; i + 1 < argc; i += 2) {
        std::string opt = argv[i];
        if (opt == "--sheets") sheets = argv[i + 1];
        else if (opt == "--icon") icon = argv[i + 1];
        else {
            std::fprintf(stderr, "artgen: unknown option %s\n", opt.c_str());
            return 2;
        }
    }
    try {
        std::filesystem::create_directories(out);
        for (const artgen::Bank& bank : artgen::buildAllBanks()) {
            artgen::writeBank(out, bank);
            if (!sheets.empty()) {
                std::filesystem::create_directories(sheets);
                artgen::writePng(sheets + "/" + bank.name + ".png", artgen::contactSheet(bank));
            }
        }
        if (!icon.empty()) artgen::writeIcon(icon);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "artgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
