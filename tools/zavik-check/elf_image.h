// The code of a linked ELF file (ELF32, i386) as zavik-check reads it: the bytes of its
// .text at their addresses, as they lie in code memory once the image is made from it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zavik::check {

struct ElfCode {
  std::vector<uint8_t> code;             // code memory from address 0 to the end of .text
  std::vector<uint32_t> functionStarts;  // the addresses of the function symbols in .text
};

// True when the bytes start with the ELF signature.
bool LooksLikeElf(std::span<const uint8_t> file);

// The code of an ELF32 i386 file, or an error text for one of another kind or a damaged one.
std::optional<ElfCode> ReadElfCode(std::span<const uint8_t> file, std::string& error);

}  // namespace zavik::check
