#pragma once

// The tracked allocator: every heap block of the engine and the game is taken under a name and
// kept in one table of live blocks, so that leaks and sizes can be looked up by pointer.

constexpr int kMemMaxBlocks = 131072;   // live blocks at once
constexpr int kMemNameSize = 128;       // stored name text, terminator included

// A new block of size bytes (zero-filled when zeroFill is non-zero), recorded under name.
// Never returns null: a bad request or an empty heap ends the program through fatalError.
void* memAlloc(int size, const char* name, int zeroFill);

// Gives a tracked block back. Null, or a pointer the table does not hold, does nothing.
// The tag is not used.
void memFree(void* block, int tag = 0);

// Recorded size of a live block; 0 when the table does not hold it.
int memGetSize(const void* block);

// "[malloc] " followed by the block's name; null when the table does not hold it. The text lives
// in the table: copy it before the next memAlloc or memFree.
const char* memGetName(const void* block);

// Live blocks, oldest first; for leak checks.
int memLiveCount();
const void* memLiveBlock(int index);
