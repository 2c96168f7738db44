/*
 * Holds byte storage mapped straight from the system with mmap and unmapped with munmap. ChunkPool
 * hands out fixed 64 KiB chunks, keeps up to its cap of returned ones for reuse, and counts every
 * chunk it has mapped. ByteQueue keeps pool chunks in a ring of slots: it appends at the tail,
 * copies out and consumes from the front, and gives each chunk back to the pool once its bytes are
 * consumed. A queue's pool must outlive it, because its destructor gives chunks back.
 */
#include "steamworks/peer_buffers.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

namespace steamlocal {

bool MappedBlock::map(size_t bytes) {
  release();
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return false;
  data_ = static_cast<unsigned char*>(p);
  size_ = bytes;
  return true;
}

void MappedBlock::release() {
  if (data_) munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

ChunkPool::~ChunkPool() { release(); }

void ChunkPool::release() {
  for (unsigned char* chunk : spare_) munmap(chunk, kChunkBytes);
  mapped_ -= spare_.size();
  spare_.clear();
}

unsigned char* ChunkPool::take() {
  if (!spare_.empty()) {
    unsigned char* chunk = spare_.back();
    spare_.pop_back();
    return chunk;
  }
  void* p = mmap(nullptr, kChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  mapped_++;
  return static_cast<unsigned char*>(p);
}

void ChunkPool::give(unsigned char* chunk) {
  // Reserving to the cap on the first give means later pushes up to the cap never allocate.
  if (spare_.capacity() == 0) spare_.reserve(maxSpare_);
  if (spare_.size() < maxSpare_) {
    spare_.push_back(chunk);
    return;
  }
  munmap(chunk, kChunkBytes);
  mapped_--;
}

bool ByteQueue::addChunk() {
  // When the ring is full, it doubles (to at least 4) and is unrolled so the front is at index 0:
  // with 4 slots and first_ 2, slots 2,3,0,1 move to 0..3 of 8.
  if (chunks_ == ring_.size()) {
    std::vector<unsigned char*> grown(std::max<size_t>(4, ring_.size() * 2), nullptr);
    for (size_t i = 0; i < chunks_; i++) grown[i] = slot(i);
    ring_.swap(grown);
    first_ = 0;
  }
  unsigned char* chunk = pool_->take();
  if (!chunk) return false;
  chunks_++;
  slot(chunks_ - 1) = chunk;
  return true;
}

bool ByteQueue::reserve(size_t bytes) {
  const size_t kChunk = ChunkPool::kChunkBytes;
  const size_t before = chunks_;
  // Room counts from head_ in the first chunk. With head_ 100, size_ 0 and 65500 bytes, one chunk
  // gives 65436 bytes, so a second chunk is taken. On failure only the chunks added here go back.
  while (chunks_ * kChunk - head_ < size_ + bytes) {
    if (!addChunk()) {
      while (chunks_ > before) {
        pool_->give(slot(chunks_ - 1));
        chunks_--;
      }
      return false;
    }
  }
  return true;
}

bool ByteQueue::append(const void* data, size_t bytes) {
  const size_t kChunk = ChunkPool::kChunkBytes;
  if (!reserve(bytes)) return false;
  const unsigned char* from = static_cast<const unsigned char*>(data);
  size_t at = head_ + size_;
  while (bytes > 0) {
    const size_t n = std::min(bytes, kChunk - at % kChunk);
    std::memcpy(slot(at / kChunk) + at % kChunk, from, n);
    from += n;
    at += n;
    bytes -= n;
    size_ += n;
  }
  return true;
}

void ByteQueue::copyOut(size_t offset, void* dest, size_t bytes) const {
  const size_t kChunk = ChunkPool::kChunkBytes;
  unsigned char* to = static_cast<unsigned char*>(dest);
  size_t at = head_ + offset;
  while (bytes > 0) {
    const size_t n = std::min(bytes, kChunk - at % kChunk);
    std::memcpy(to, slot(at / kChunk) + at % kChunk, n);
    to += n;
    at += n;
    bytes -= n;
  }
}

void ByteQueue::consume(size_t bytes) {
  const size_t kChunk = ChunkPool::kChunkBytes;
  bytes = std::min(bytes, size_);
  size_ -= bytes;
  head_ += bytes;
  // Every fully read front chunk goes back to the pool. Once the queue is empty, all of its chunks
  // go back and head_ returns to 0.
  while (chunks_ > 0 && (head_ >= kChunk || size_ == 0)) {
    pool_->give(slot(0));
    first_ = (first_ + 1) % ring_.size();
    chunks_--;
    head_ = size_ == 0 ? 0 : head_ - kChunk;
  }
}

void ByteQueue::clear() { consume(size_); }

int ByteQueue::frontSpans(iovec* spans, int max) const {
  const size_t kChunk = ChunkPool::kChunkBytes;
  int n = 0;
  size_t at = head_, left = size_;
  while (left > 0 && n < max) {
    // Each span stays within one chunk, so a run across chunks takes several spans.
    const size_t len = std::min(left, kChunk - at % kChunk);
    spans[n].iov_base = slot(at / kChunk) + at % kChunk;
    spans[n].iov_len = len;
    n++;
    at += len;
    left -= len;
  }
  return n;
}

}  // namespace steamlocal
