/* A slow disk for the benchmarks, preloaded (LD_PRELOAD) into the program measured: every fsync and
   fdatasync of the process takes LUMA_BENCH_SYNC_MS milliseconds longer, as on a disk busy with other
   work. The data is still synced. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <time.h>

static int (*realFsync)(int);
static int (*realFdatasync)(int);
static long delayMs;

/* Before the program's own code runs, and so before any of its threads. */
__attribute__((constructor)) static void findTheRealCalls(void) {
  realFsync = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  realFdatasync = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
  const char* text = getenv("LUMA_BENCH_SYNC_MS");
  delayMs = text ? strtol(text, NULL, 10) : 0;
}

static void waitAsABusyDisk(void) {
  struct timespec pause = {delayMs / 1000, (delayMs % 1000) * 1000000L};
  while (delayMs > 0 && nanosleep(&pause, &pause) != 0) {
  }
}

int fsync(int fd) {
  waitAsABusyDisk();
  return realFsync(fd);
}

int fdatasync(int fd) {
  waitAsABusyDisk();
  return realFdatasync(fd);
}
