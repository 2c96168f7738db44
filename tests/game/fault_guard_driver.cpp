// A game process cut short by a processor fault: writes the start-up log the way the game does,
// installs the fault guard as the game's start-up does, writes one more line (the log writer
// replaces its file, which the guard must follow) and then faults as asked.
//   game_fault_driver segv|bus|ill|fpe|none   (the log goes to the current folder)
#include "game/app/fault_guard.h"
#include "game/app/startup.h"
#include "game/core/app_globals.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    logInit("driver started");
    installFaultGuard(START_LOG_NAME, productTitle);
    logInit("before the fault");
    const char* kind = argv[1];
    if (std::strcmp(kind, "segv") == 0) {
        void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<volatile char*>(page) = 1;
    } else if (std::strcmp(kind, "bus") == 0) {
        // A mapping past the end of an empty file.
        const int fd = open("empty.bin", O_RDWR | O_CREAT | O_TRUNC, 0600);
        void* map = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
        std::printf("%d\n", *static_cast<volatile char*>(map));
    } else if (std::strcmp(kind, "ill") == 0) {
        __builtin_trap();
    } else if (std::strcmp(kind, "fpe") == 0) {
#if defined(__x86_64__)
        asm volatile("movl $1, %%eax\n\tcltd\n\txorl %%ecx, %%ecx\n\tidivl %%ecx" ::: "eax", "ecx", "edx");
#else
        raise(SIGFPE);
#endif
    } else if (std::strcmp(kind, "none") != 0) {
        return 2;
    }
    logInit("ended without a fault");
    return 0;
}
