// Storage for the bytes the peer network holds: what a friend sent that the game has yet to read,
// what the game sent that a friend has yet to take, and each connection's partly received frame.
// It is mapped from the system and unmapped back to it, never left with the allocator: the memory
// a departed friend held is given back. A steady stream takes and returns pooled chunks, so that
// once warm it makes no system call and allocates nothing.
#pragma once
#include <sys/uio.h>

#include <cstddef>
#include <vector>

namespace steamlocal {

// One fixed region of memory of its own, mapped while it is held.
class MappedBlock {
 public:
  MappedBlock() = default;
  ~MappedBlock() { release(); }
  MappedBlock(const MappedBlock&) = delete;
  MappedBlock& operator=(const MappedBlock&) = delete;
  // False when the system refuses; the block is then empty.
  bool map(size_t bytes);
  void release();
  unsigned char* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  unsigned char* data_ = nullptr;
  size_t size_ = 0;
};

// Fixed-size chunks, kept for reuse up to a cap and unmapped beyond it.
class ChunkPool {
 public:
  static constexpr size_t kChunkBytes = 64u << 10;
  explicit ChunkPool(size_t maxSpareChunks) : maxSpare_(maxSpareChunks) {}
  ~ChunkPool();
  ChunkPool(const ChunkPool&) = delete;
  ChunkPool& operator=(const ChunkPool&) = delete;
  // Null when the system refuses.
  unsigned char* take();
  void give(unsigned char* chunk);
  // Gives the spare chunks back to the system.
  void release();
  // Chunks in use and spare, in bytes: what the pool holds of the system's memory.
  size_t mappedBytes() const { return mapped_ * kChunkBytes; }

 private:
  std::vector<unsigned char*> spare_;
  size_t maxSpare_;
  size_t mapped_ = 0;
};

// A first-in first-out run of bytes in chunks of a pool. Chunks go back to the pool as soon as
// they are consumed.
class ByteQueue {
 public:
  explicit ByteQueue(ChunkPool& pool) : pool_(&pool) {}
  ~ByteQueue() { clear(); }
  ByteQueue(const ByteQueue&) = delete;
  ByteQueue& operator=(const ByteQueue&) = delete;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Room for `bytes` more without asking the pool again; false when it cannot give the chunks.
  bool reserve(size_t bytes);
  // All or nothing: false (and nothing appended) when the pool cannot give the chunks.
  bool append(const void* data, size_t bytes);
  // Copies bytes starting `offset` bytes after the front.
  void copyOut(size_t offset, void* dest, size_t bytes) const;
  void consume(size_t bytes);
  void clear();
  // Up to `max` spans over the front bytes, for writev; returns how many.
  int frontSpans(iovec* spans, int max) const;

 private:
  unsigned char*& slot(size_t i) { return ring_[(first_ + i) % ring_.size()]; }
  unsigned char* slot(size_t i) const { return ring_[(first_ + i) % ring_.size()]; }
  bool addChunk();

  ChunkPool* pool_;
  std::vector<unsigned char*> ring_;  // keeps its size: chunks come and go without allocating
  size_t first_ = 0, chunks_ = 0;     // ring slots in use
  size_t head_ = 0;                   // offset of the front byte in the first chunk
  size_t size_ = 0;
};

}  // namespace steamlocal
