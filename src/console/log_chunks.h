// Storage of the console log in fixed-size chunks: growing adds a chunk and never moves
// what is stored; the oldest items give way from the front a chunk at a time.
//
// A log at its ceiling gives chunks up and takes new ones all the time. The chunks given up
// are kept (a few, SpareChunks) and taken again before any is allocated: handed back to
// malloc and asked for again, they would land in new places among the run's other
// allocations, and the heap would grow by the holes left between them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/compat.h"

namespace zavik {

// Chunks of N items of T given up and kept for reuse, at most SpareChunks of them: as many
// as the log drops at once at a ceiling of 64 MiB (a thirty-second of it).
template <typename T, size_t N>
class SpareChunks {
 public:
  static constexpr size_t Kept = 32;

  std::unique_ptr<T[]> Take() {
    if (spare_.empty()) return MakeUninitialisedArray<T>(N);
    std::unique_ptr<T[]> chunk = std::move(spare_.back());
    spare_.pop_back();
    return chunk;
  }
  void GiveBack(std::unique_ptr<T[]> chunk) {
    if (spare_.size() < Kept) spare_.push_back(std::move(chunk));
  }
  void Clear() {
    spare_.clear();
    spare_.shrink_to_fit();
  }

 private:
  std::vector<std::unique_ptr<T[]>> spare_;
};

// A sequence of trivially copyable items, appended at the back, dropped from the front.
template <typename T, size_t PerChunk>
class ChunkedSequence {
 public:
  size_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }
  size_t Bytes() const { return chunks_.size() * sizeof(T) * PerChunk; }

  T& operator[](size_t i) {
    const size_t at = front_ + i;
    return chunks_[at / PerChunk][at % PerChunk];
  }
  const T& operator[](size_t i) const {
    const size_t at = front_ + i;
    return chunks_[at / PerChunk][at % PerChunk];
  }

  void PushBack(const T& item) {
    const size_t at = front_ + size_;
    if (at == chunks_.size() * PerChunk) chunks_.push_back(spare_.Take());
    chunks_[at / PerChunk][at % PerChunk] = item;
    ++size_;
  }

  // Forgets the `n` oldest items (at most all); chunks left empty are freed.
  void DropFront(size_t n) {
    if (n > size_) n = size_;
    front_ += n;
    size_ -= n;
    while (front_ >= PerChunk) {
      spare_.GiveBack(std::move(chunks_.front()));
      chunks_.pop_front();
      front_ -= PerChunk;
    }
    if (size_ == 0) Clear();
  }

  void Clear() {
    chunks_.clear();
    chunks_.shrink_to_fit();
    spare_.Clear();
    front_ = 0;
    size_ = 0;
  }

 private:
  std::deque<std::unique_ptr<T[]>> chunks_;
  SpareChunks<T, PerChunk> spare_;
  size_t front_ = 0;  // items of the first chunk already dropped
  size_t size_ = 0;
};

// Text of the log's lines, appended in order at ever-growing positions; a piece may
// span chunks. The text before a position can be released once nothing reads it.
class TextChunks {
 public:
  static constexpr size_t ChunkBytes = 64 * 1024;

  size_t Bytes() const { return chunks_.size() * ChunkBytes; }

  // Stores the text and returns its position.
  uint64_t Append(std::string_view text) {
    const uint64_t at = end_;
    while (!text.empty()) {
      const size_t offset = end_ % ChunkBytes;
      if (offset == 0) chunks_.push_back(spare_.Take());
      const size_t piece = std::min(text.size(), ChunkBytes - offset);
      std::copy_n(text.data(), piece, chunks_.back().get() + offset);
      text.remove_prefix(piece);
      end_ += piece;
    }
    return at;
  }

  // Appends the `length` bytes stored at `at` to `out`.
  void Read(uint64_t at, size_t length, std::string& out) const {
    while (length > 0) {
      const size_t offset = at % ChunkBytes;
      const size_t piece = std::min(length, ChunkBytes - offset);
      out.append(chunks_[at / ChunkBytes - first_].get() + offset, piece);
      at += piece;
      length -= piece;
    }
  }

  // Frees the chunks that hold only text before `at`.
  void ReleaseBefore(uint64_t at) {
    while (!chunks_.empty() && (first_ + 1) * ChunkBytes <= at) {
      spare_.GiveBack(std::move(chunks_.front()));
      chunks_.pop_front();
      ++first_;
    }
  }

  void Clear() {
    chunks_.clear();
    chunks_.shrink_to_fit();
    spare_.Clear();
    first_ = 0;
    end_ = 0;
  }

 private:
  std::deque<std::unique_ptr<char[]>> chunks_;
  SpareChunks<char, ChunkBytes> spare_;
  uint64_t first_ = 0;  // chunk number of chunks_.front()
  uint64_t end_ = 0;    // position after the last stored byte
};

}  // namespace zavik
