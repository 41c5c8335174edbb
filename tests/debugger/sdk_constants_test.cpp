// zavik.h carries every constant of zavik.inc at the same value (see CMakeLists.txt).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "zavik.h"

namespace zavik {
namespace {

// Compares constants position by position, the C values from inc_values.h against 32-bit words
// read from a binary file, so both must list them in the same order.
struct Constant {
  const char* name;
  int64_t value;
};

const Constant CConstants[] = {
#include "inc_values.h"
};

TEST(SdkConstants, TheCHeaderAgreesWithTheNasmInclude) {
  std::ifstream in(INC_VALUES_BIN, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Guards the indexing below, and fails for a file that could not be read.
  ASSERT_EQ(bytes.size(), sizeof CConstants / sizeof CConstants[0] * 4);
  for (size_t i = 0; i < bytes.size() / 4; ++i) {
    uint32_t nasm;
    std::memcpy(&nasm, bytes.data() + 4 * i, 4);
    // The cast compares bit patterns: -1 matches FFFFFFFF.
    EXPECT_EQ(nasm, static_cast<uint32_t>(CConstants[i].value)) << CConstants[i].name;
  }
}

}  // namespace
}  // namespace zavik
