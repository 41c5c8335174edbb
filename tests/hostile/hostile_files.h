// Hostile files the zavik-run and desktop cases both make: a FIFO, and a sparse image
// far larger than the disk room it takes.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace zavik::test {

inline std::string MakeFifo(const std::string& path) {
  ::unlink(path.c_str());
  EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
  return path;
}

// A file of `bytes` bytes that takes no room: a valid header, then a hole.
inline std::string SparseImage(const std::string& path, off_t bytes) {
  std::string header(24, '\0');
  header.replace(8, 4, "KEME");
  header[16] = 1;
  std::ofstream(path, std::ios::binary) << header;
  EXPECT_EQ(::truncate(path.c_str(), bytes), 0);
  return path;
}

}  // namespace zavik::test
