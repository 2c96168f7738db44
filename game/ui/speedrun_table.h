#pragma once
// The speedrun leaderboard read from "data/speedrun.txt" at start-up: eight rows of name, video
// address and time, one text line each.

constexpr int SPEEDRUN_ROWS = 8;
constexpr int SPEEDRUN_NAME_SIZE = 24;
constexpr int SPEEDRUN_URL_SIZE = 64;
constexpr int SPEEDRUN_TIME_SIZE = 16;

struct t_speedrunTable {
    char names[SPEEDRUN_ROWS][SPEEDRUN_NAME_SIZE];
    char videoUrls[SPEEDRUN_ROWS][SPEEDRUN_URL_SIZE];
    char times[SPEEDRUN_ROWS][SPEEDRUN_TIME_SIZE];
    int selectedRow;

    // Clears the rows and reads the file; a file that does not open leaves them empty.
    void load(const char* fileName = "data/speedrun.txt");
    // The same from text in memory.
    void parse(const unsigned char* text, int size);
    // The address to open for a row: null when the row has no video (name starting with '-',
    // or an empty address).
    const char* videoUrlOf(int row) const;
};

extern t_speedrunTable speedrunTable;
