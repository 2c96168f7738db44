#include "engine/memory/memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/memory/fatal.h"

namespace {

struct TrackedBlock {
  char name[kMemNameSize];
  void* pointer;
  int size;
};

// Built before any constructor runs (zero-initialised), so static objects may allocate.
TrackedBlock table[kMemMaxBlocks];
int liveCount = 0;
std::mutex tableLock;

constexpr char kPrefix[] = "[malloc] ";

// The request checks, in the order their messages are given. The lock is released before
// fatalError: the exit-time clean-up frees tracked blocks and must be able to take it.
void memCheckAlloc(std::unique_lock<std::mutex>& lock, int size, const char* name) {
  if (size <= 0) {
    lock.unlock();
    fatalErrorFormat("Alocatando 0 bytes (%s)", name);
  }
  if (liveCount >= kMemMaxBlocks) {
    lock.unlock();
    fatalError("Excediendo el m\xE1ximo de alocataci\xF3n");
  }
  if (std::strlen(name) >= kMemNameSize) {
    lock.unlock();
    fatalError("Nombre de alloc demasiado largo");
  }
}

void memTrack(void* pointer, int size, const char* name) {
  TrackedBlock& entry = table[liveCount];
  // Cut to the field: a long name loses its tail here, never in the caller's text.
  size_t prefix = sizeof kPrefix - 1;
  size_t length = std::strlen(name);
  if (length > sizeof entry.name - 1 - prefix) length = sizeof entry.name - 1 - prefix;
  std::memcpy(entry.name, kPrefix, prefix);
  std::memcpy(entry.name + prefix, name, length);
  entry.name[prefix + length] = 0;
  entry.pointer = pointer;
  entry.size = size;
  ++liveCount;
}

int findFromStart(const void* block) {
  for (int i = 0; i < liveCount; ++i)
    if (table[i].pointer == block) return i;
  return -1;
}

}  // namespace

void* memAlloc(int size, const char* name, int zeroFill) {
  if (name == nullptr) name = "";
  std::unique_lock<std::mutex> lock(tableLock);
  memCheckAlloc(lock, size, name);
  // calloc: large blocks come from the system already zero, without a pass over them.
  void* block = zeroFill ? std::calloc(static_cast<size_t>(size), 1) : std::malloc(static_cast<size_t>(size));
  if (block == nullptr) {
    lock.unlock();
    fatalErrorFormat("Cannot allocate pointer (%s) (%d)", name, size);
  }
  memTrack(block, size, name);
  return block;
}

void memFree(void* block, int) {
  if (block == nullptr) return;
  std::lock_guard<std::mutex> lock(tableLock);
  // Blocks are mostly freed soon after they were taken: search from the newest.
  for (int i = liveCount - 1; i >= 0; --i) {
    if (table[i].pointer != block) continue;
    std::free(block);
    std::memmove(&table[i], &table[i + 1], sizeof(TrackedBlock) * static_cast<size_t>(liveCount - 1 - i));
    --liveCount;
    return;
  }
}

int memGetSize(const void* block) {
  std::lock_guard<std::mutex> lock(tableLock);
  int i = findFromStart(block);
  return i < 0 ? 0 : table[i].size;
}

const char* memGetName(const void* block) {
  std::lock_guard<std::mutex> lock(tableLock);
  int i = findFromStart(block);
  return i < 0 ? nullptr : table[i].name;
}

int memLiveCount() {
  std::lock_guard<std::mutex> lock(tableLock);
  return liveCount;
}

const void* memLiveBlock(int index) {
  std::lock_guard<std::mutex> lock(tableLock);
  return index >= 0 && index < liveCount ? table[index].pointer : nullptr;
}
