// Storage of the console log in fixed-size chunks: growing adds a chunk and never moves
// what is stored; the oldest items give way from the front a chunk at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "core/compat.h"

namespace zavik {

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
    if (at == chunks_.size() * PerChunk) chunks_.push_back(MakeUninitialisedArray<T>(PerChunk));
    chunks_[at / PerChunk][at % PerChunk] = item;
    ++size_;
  }

  // Forgets the `n` oldest items (at most all); chunks left empty are freed.
  void DropFront(size_t n) {
    if (n > size_) n = size_;
    front_ += n;
    size_ -= n;
    while (front_ >= PerChunk) {
      chunks_.pop_front();
      front_ -= PerChunk;
    }
    if (size_ == 0) Clear();
  }

  void Clear() {
    chunks_.clear();
    chunks_.shrink_to_fit();
    front_ = 0;
    size_ = 0;
  }

 private:
  std::deque<std::unique_ptr<T[]>> chunks_;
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
      if (offset == 0) chunks_.push_back(MakeUninitialisedArray<char>(ChunkBytes));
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
      chunks_.pop_front();
      ++first_;
    }
  }

  void Clear() {
    chunks_.clear();
    chunks_.shrink_to_fit();
    first_ = 0;
    end_ = 0;
  }

 private:
  std::deque<std::unique_ptr<char[]>> chunks_;
  uint64_t first_ = 0;  // chunk number of chunks_.front()
  uint64_t end_ = 0;    // position after the last stored byte
};

}  // namespace zavik
