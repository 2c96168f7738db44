// artgen: draws every image bank of the game as PNG textures plus a manifest per bank, the window
// icon, and contact sheets of all banks for a person to look at.
//
//   artgen <output folder> [--sheets <folder>] [--icon <file.ico>]
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/artgen/bank.h"
#include "tools/artgen/banks.h"
#include "tools/artgen/icon.h"
#include "tools/artgen/palette.h"
#include "tools/artgen/png_write.h"
#include "tools/artgen/preview.h"

namespace artgen {

// The banks come out in a fixed order: misc and the other named banks, then comic caption banks
// 0..3, then tilesets 0..9 and tileset 15. That order decides the order in which the bank files
// and the pages of all_banks.png are written.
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

namespace {

// The pieces put together as the game draws them: the interface, and a room of each tileset.
void writePreviews(const std::string& folder, const std::vector<artgen::Bank>& banks) {
    // A linear search by name that returns a reference into banks, which outlives every use here.
    // A missing name throws, and main reports the error and exits with status 1.
    auto find = [&](const std::string& name) -> const artgen::Bank& {
        for (const artgen::Bank& b : banks)
            if (b.name == name) return b;
        throw std::runtime_error("no bank " + name);
    };
    const artgen::Bank& misc = find("misc");
    artgen::writePng(folder + "/preview_interface.png", artgen::interfacePreview(misc).scaled(2));
    std::vector<artgen::Canvas> rooms;
    for (int slot = 0; slot < 10; ++slot)
        rooms.push_back(artgen::roomPreview(find(artgen::tilesetName(slot)), misc, find("fire"), slot));
    std::vector<artgen::Canvas> rows;
    // Rooms are paired side by side: each row is 512 + 4 + 512 = 1028 wide, and the second room
    // starts at 516. Ten rooms give five rows. An odd last room leaves its right half in ink.
    for (size_t i = 0; i < rooms.size(); i += 2) {
        artgen::Canvas row(1028, 384, artgen::pal::ink);
        row.copyRect(rooms[i], 0, 0, 512, 384, 0, 0);
        if (i + 1 < rooms.size()) row.copyRect(rooms[i + 1], 0, 0, 512, 384, 516, 0);
        rows.push_back(row);
    }
    artgen::writePng(folder + "/preview_rooms.png", artgen::stacked(rows));
    // Each language code selects a bank named comic_<code>. Pages 1..10 and 11..20 become two
    // sheets stacked into one file.
    for (const char* language : {"en", "sp", "fr", "it"}) {
        const artgen::Bank& captions = find(std::string("comic_") + language);
        artgen::writePng(folder + "/preview_comic_" + language + ".png",
                         artgen::stacked({artgen::comicPreview(find("comic"), captions, 1, 10),
                                          artgen::comicPreview(find("comic"), captions, 11, 20)}));
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Status 2 marks a usage error, apart from 1 for a failure while generating.
    if (argc < 2) {
        std::fprintf(stderr, "usage: artgen <output folder> [--sheets <folder>] [--icon <file.ico>]\n");
        return 2;
    }
    std::string out = argv[1], sheets, icon;
    // Options are read in pairs starting at argv[2]. The loop stops when fewer than two arguments
    // remain, so a final option with no value is not read.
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
        // The output folder is created first, with any missing parents, because writeBank writes
        // into it for every bank.
        std::filesystem::create_directories(out);
        std::vector<artgen::Canvas> pages;
        std::vector<artgen::Bank> banks = artgen::buildAllBanks();
        for (const artgen::Bank& bank : banks) {
            artgen::writeBank(out, bank);
            // Contact sheets are made only when --sheets was given. Each bank's sheet is written
            // right away and also kept in pages for the combined sheet.
            if (!sheets.empty()) {
                // Creating the folder again on later banks does nothing once it exists.
                std::filesystem::create_directories(sheets);
                pages.push_back(artgen::contactSheet(bank));
                artgen::writePng(sheets + "/" + bank.name + ".png", pages.back());
            }
        }
        // pages is non-empty only when --sheets was given, so the combined sheet and the previews
        // are written only in that case, into the sheets folder.
        if (!pages.empty()) {
            artgen::writePng(sheets + "/all_banks.png", artgen::stacked(pages));
            writePreviews(sheets, banks);
        }
        // The icon comes after all banks, so a bank that fails to build or write stops the run
        // before any icon file is written.
        if (!icon.empty()) artgen::writeIcon(icon);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "artgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
