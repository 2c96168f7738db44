#pragma once
// The comic viewer: a run of comic pages shown as a horizontal strip the player pages through,
// each page of the comic bank with its texts from the language comic bank drawn over it.

#include <cstdint>

// Intro and ending pages, and the screens that follow them.
constexpr int COMIC_INTRO_FIRST = 1;
constexpr int COMIC_INTRO_LAST = 10;
constexpr int COMIC_ENDING_FIRST = 11;
constexpr int COMIC_ENDING_LAST = 20;

struct t_comic {
    int32_t firstPage;
    int32_t lastPage;
    int32_t page;
    float scroll;
    int32_t nextScreen;

    void open(int first, int last, int next);
    void update();
};

extern t_comic comic;
