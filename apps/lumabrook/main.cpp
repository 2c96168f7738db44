// Luma Brook: the game program.
#include "game/app/startup.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    // The game finds its data (image/, sound/, data/, icon.ico) beside the program, wherever it
    // was started from.
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = 0;
        if (char* slash = std::strrchr(self, '/')) {
            *slash = 0;
            if (chdir(self[0] ? self : "/") != 0)
                std::perror("lumabrook: cannot enter the game folder");
        }
    }
    return gameMain(argc, argv);
}
