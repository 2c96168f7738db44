#pragma once
// Image bank files opened, checked and inflated on worker threads ahead of t_idb::loadFile, which
// then only builds the record and uploads the textures on the main thread. What the main thread
// does with a prefetched file, and in which order, is exactly what it does with a file it opens
// itself: a prefetch only moves the reading and inflating earlier.
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "engine/files/file.h"

struct PrefetchedIdb {
    int opened = 0;                       // tv_file::openForRead succeeded
    std::unique_ptr<tv_file> file;        // open when opened, at the start of the bank
    bool checked = false;                 // the walk succeeded: `inflated` holds its pixels
    std::vector<unsigned char*> inflated; // per texture, null for raw ones
    std::string failure;                  // the walk's message when it failed
    std::exception_ptr thrown;            // a fatal path that threw (tests' hook) on a worker

    PrefetchedIdb() = default;
    ~PrefetchedIdb() { release(); }
    PrefetchedIdb(const PrefetchedIdb&) = delete;
    PrefetchedIdb& operator=(const PrefetchedIdb&) = delete;

    // Closes the file and frees what was not taken over.
    void release();
};

// Starts opening these bank files on worker threads (ending any earlier prefetch). A file whose
// packedUntilDrawn entry is set is only checked: its textures will be loaded with
// `texturesPackedUntilDrawn` set and inflated when first drawn.
void prefetchIdbFiles(const char* const* names, int count, const int* packedUntilDrawn = nullptr);
// The prefetched file of that name, moved into `out`, waiting for it if a worker is on it; false
// when it was not prefetched (or already taken).
bool takePrefetchedIdb(const char* name, PrefetchedIdb& out);
// Stops the workers and gives back every file that was not taken.
void endIdbPrefetch();
