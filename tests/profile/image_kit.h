// Hand-made images of the 80386 profile for the profile's tests: the header with the
// marker and the descriptor, the code after it, and the data image at the data base.
#pragma once

#include <cstdint>
#include <string>

namespace zavik::test {

struct ProfileLayout {
  uint32_t dataBase = 0x1000;
  uint32_t part1 = 0x2000;  // [0, dataBase + data + .bss)
  uint32_t part2 = 0x1000;  // the stack
  std::string marker = std::string("ZvP\x01", 4);
};

// The image: a jump at offset 0 to the code at offset 28, the header's fields, the
// descriptor, the code, and zeros up to the data base followed by `data`.
inline std::string ProfileImage(const std::string& code, const ProfileLayout& l = {}, const std::string& data = "") {
  std::string img(28, '\0');
  img[0] = '\xE9';  // jmp rel32 to offset 28
  img[1] = 23;
  img.replace(8, 4, "KEME");
  img.replace(12, 4, l.marker);
  auto put = [&img](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) img[at + i] = static_cast<char>(v >> (8 * i));
  };
  put(16, l.part1);
  put(20, l.part2);
  put(24, l.dataBase);
  img += code;
  if (img.size() < l.dataBase) img.resize(l.dataBase, '\0');
  return img + data;
}

}  // namespace zavik::test
