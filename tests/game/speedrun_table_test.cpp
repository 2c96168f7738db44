// The speedrun table reader: line ends, field limits, short files.
#include "engine/memory/fatal_test_hook.h"
#include "game/ui/speedrun_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

std::string table(const char* lineEnd, int rows = 8)
{
    std::string s;
    for (int r = 0; r < rows; r++) {
        s += "RUNNER " + std::to_string(r) + lineEnd;
        s += "https://video.example/" + std::to_string(r) + lineEnd;
        s += "00:4" + std::to_string(r) + ":12" + lineEnd;
    }
    return s;
}

void parse(const std::string& text)
{
    // The parser is given a byte pointer and a length, so the text needs no terminating zero.
    speedrunTable.parse(reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
}

class SpeedrunTableTest : public ::testing::Test {
protected:
    // Fatal errors from the parser go through the hook installed here; TearDown removes it so that
    // later tests see none.
    void SetUp() override { installThrowingFatalHook(); }
    void TearDown() override { setFatalErrorHook(nullptr); }
};

TEST_F(SpeedrunTableTest, EveryLineEndGivesTheSameRows)
{
    // CRLF, a lone LF and a lone CR must each end a line, so all three give the same eight rows.
    for (const char* end : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(end)));
        parse(table(end));
        for (int r = 0; r < 8; r++) {
            EXPECT_EQ(std::string(speedrunTable.names[r]), "RUNNER " + std::to_string(r));
            EXPECT_EQ(std::string(speedrunTable.videoUrls[r]), "https://video.example/" + std::to_string(r));
            EXPECT_EQ(std::string(speedrunTable.times[r]), "00:4" + std::to_string(r) + ":12");
        }
    }
}

TEST_F(SpeedrunTableTest, FileEndingEarlyLeavesTheRestEmpty)
{
    // Ends inside the third row's address line, without a line end.
    std::string text = table("\r\n", 2) + "CUT\r\nhttps://vid";
    parse(text);
    EXPECT_STREQ(speedrunTable.names[1], "RUNNER 1");
    EXPECT_STREQ(speedrunTable.names[2], "CUT");
    EXPECT_STREQ(speedrunTable.videoUrls[2], "https://vid");
    // The file ends before row 2's time, so that field is empty, and rows that are never reached,
    // such as row 7, are expected empty as well.
    EXPECT_STREQ(speedrunTable.times[2], "");
    EXPECT_STREQ(speedrunTable.names[7], "");
}

TEST_F(SpeedrunTableTest, FieldLimits)
{
    // 23 name characters and 60 address characters are the most that are accepted; one more of
    // either is fatal, as the last two checks show.
    const std::string name23(23, 'N'), url60(60, 'u');
    std::string ok = name23 + "\r\n" + url60 + "\r\n" + std::string(40, '9') + "\r\n" + table("\r\n", 7);
    parse(ok);
    EXPECT_EQ(std::string(speedrunTable.names[0]), name23);
    EXPECT_EQ(std::string(speedrunTable.videoUrls[0]), url60);
    // The 40-digit time keeps 15 characters and the rest of its line is dropped, so the next line
    // starts row 1, which therefore reads "RUNNER 0".
    EXPECT_EQ(std::string(speedrunTable.times[0]), std::string(15, '9'));  // cut, line skipped
    EXPECT_STREQ(speedrunTable.names[1], "RUNNER 0");

    EXPECT_EQ(fatalTextOf([] { parse(std::string(24, 'N') + "\r\n"); }), "too many chars in name");
    // An address that is too long is reported with the same "too many chars in name" text.
    EXPECT_EQ(fatalTextOf([] { parse("A\r\n" + std::string(61, 'u') + "\r\n"); }), "too many chars in name");
}

TEST_F(SpeedrunTableTest, LoadReadsTheFileAndAMissingFileGivesAnEmptyBoard)
{
    {
        std::ofstream out("speedrun_test.txt", std::ios::binary);
        out << table("\r\n");
    }
    speedrunTable.load("speedrun_test.txt");
    EXPECT_STREQ(speedrunTable.names[5], "RUNNER 5");
    // A missing file empties all eight rows rather than keeping what the previous load read.
    speedrunTable.load("no_such_file.txt");
    for (int r = 0; r < 8; r++)
        EXPECT_STREQ(speedrunTable.names[r], "");
}

TEST_F(SpeedrunTableTest, RowsWithoutVideoOpenNothing)
{
    // Three rows: the first has a name starting with '-', the second an empty address line, and
    // the third a real name and address; row 8 is one past the eight rows.
    parse("-NOBODY\r\nhttps://x.example\r\n1\r\nSOMEONE\r\n\r\n2\r\nREAL\r\nhttps://y.example\r\n3\r\n");
    EXPECT_EQ(speedrunTable.videoUrlOf(0), nullptr);  // name starts with '-'
    EXPECT_EQ(speedrunTable.videoUrlOf(1), nullptr);  // empty address
    EXPECT_STREQ(speedrunTable.videoUrlOf(2), "https://y.example");
    EXPECT_EQ(speedrunTable.videoUrlOf(8), nullptr);
}

} // namespace
