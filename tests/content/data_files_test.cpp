// The speedrun table and the window icon in the game folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/content/content_paths.h"

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The game's reader stops a field at CR and skips one byte: so exactly 24 lines, each ending
// CR LF, the last one too, and nothing after.
std::vector<std::string> speedrunLines(const std::string& text, std::string& problem) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t cr = text.find('\r', pos);
        if (cr == std::string::npos || cr + 1 >= text.size() || text[cr + 1] != '\n') {
            problem = "line " + std::to_string(lines.size() + 1) + " does not end with CR LF";
            return lines;
        }
        std::string line = text.substr(pos, cr - pos);
        if (line.find('\n') != std::string::npos) problem = "bare LF in line " + std::to_string(lines.size() + 1);
        lines.push_back(line);
        pos = cr + 2;
    }
    return lines;
}

bool drawable(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c > 0x60) return false;  // the font's capitals, digits and punctuation
    return true;
}

TEST(SpeedrunTable, TwentyFourCrLfLinesWithinTheFieldLimits) {
    std::string problem;
    std::vector<std::string> lines = speedrunLines(readAll(gameDir() + "/data/speedrun.txt"), problem);
    ASSERT_EQ(problem, "");
    ASSERT_EQ(lines.size(), 24u);
    for (size_t row = 0; row < 8; ++row) {
        const std::string& name = lines[row * 3];
        const std::string& address = lines[row * 3 + 1];
        const std::string& time = lines[row * 3 + 2];
        EXPECT_FALSE(name.empty()) << "row " << row;
        EXPECT_LE(name.size(), 23u) << "row " << row;
        EXPECT_LE(address.size(), 60u) << "row " << row;
        EXPECT_LE(time.size(), 15u) << "row " << row;
        EXPECT_TRUE(drawable(name)) << name;
        EXPECT_TRUE(drawable(time)) << time;
        // The leaderboard writes 8-px characters: names from x 32 up to the times at x 184, the
        // times from there to the screen's right edge at 256.
        EXPECT_LE(name.size(), size_t((184 - 32) / 8)) << name << " runs into its time";
        EXPECT_LE(time.size(), size_t((256 - 184) / 8)) << time << " is cut at the screen's edge";
        // A row without video has a name starting with '-' (the leaderboard will not open it).
        if (address == "-") {
            EXPECT_EQ(name[0], '-') << "row " << row;
        } else {
            EXPECT_EQ(address.rfind("https://www.example.com/", 0), 0u) << address;
            EXPECT_NE(name[0], '-') << "row " << row;
        }
    }
}

TEST(WindowIcon, IsOne32By32Image) {
    std::string ico = readAll(gameDir() + "/icon.ico");
    ASSERT_GE(ico.size(), 22u);
    auto u16 = [&](size_t at) { return unsigned(uint8_t(ico[at])) | unsigned(uint8_t(ico[at + 1])) << 8; };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    EXPECT_EQ(u16(0), 0u);
    EXPECT_EQ(u16(2), 1u);  // an icon
    EXPECT_EQ(u16(4), 1u);  // one image
    EXPECT_EQ(uint8_t(ico[6]), 32);
    EXPECT_EQ(uint8_t(ico[7]), 32);
    size_t size = u32(14), offset = u32(18);
    ASSERT_EQ(offset + size, ico.size());
    EXPECT_EQ(u32(offset + 4), 32u);   // bitmap width
    EXPECT_EQ(u32(offset + 8), 64u);   // colour rows plus mask rows
    EXPECT_EQ(u16(offset + 14), 32u);  // bits per pixel
}

}  // namespace
