// A linked ELF file (ELF32, i386) as zavik-check reads it: the image made from it (its
// loadable segments at their load addresses, as `objcopy -O binary` lays them out), which
// is what code memory holds, and the function symbols of its .text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zavik::check {

struct ElfCode {
  std::vector<uint8_t> code;             // the image: code memory from address 0
  std::vector<uint32_t> functionStarts;  // the addresses of the function symbols in .text
};

// True when the bytes start with the ELF signature.
bool LooksLikeElf(std::span<const uint8_t> file);

// The image of an ELF32 i386 file, or an error text for one of another kind or a damaged one.
std::optional<ElfCode> ReadElfCode(std::span<const uint8_t> file, std::string& error);

}  // namespace zavik::check
