// What both decoders of blocks read alike: a ModR/M byte with its SIB byte and
// displacement of a 32-bit address, into the operand's address recipe, and the immediates.
// (The pick of a form per recipe, ByKind, stays in each decoder's own unnamed namespace:
// its arguments are that decoder's own local templates, and an instantiation of a shared
// template on them would be merged by the linker with the other decoder's one of the same
// name.)
#pragma once

#include <cstdint>
#include <cstring>

#include "core/blocks/decoded.h"
#include "core/machine.h"

namespace zavik::decoding {

// A decoded ModR/M byte: the operand's recipe, and the bytes from the ModR/M byte to the
// end of the displacement.
struct ModRM {
  EaKind kind = EaKind::Register;
  uint8_t reg = 0, rm = 0, index = 0, scale = 0, seg = DS;
  uint32_t disp = 0;
  uint8_t length = 1;
};

inline uint32_t Dword(const uint8_t* b) {
  uint32_t v;
  std::memcpy(&v, b, 4);
  return v;
}
inline uint32_t SignedByte(uint8_t b) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(b))); }

// The ModR/M byte at b[0] of a 32-bit address, as the operand decoders (core/operand.h)
// read it with no segment override: an ESP or EBP base addresses through SS, every other
// operand through DS.
inline ModRM ReadModRM(const uint8_t* b) {
  ModRM r;
  const uint32_t modrm = b[0];
  const uint32_t mod = modrm >> 6;
  r.reg = static_cast<uint8_t>((modrm >> 3) & 7);
  r.rm = static_cast<uint8_t>(modrm & 7);
  if (mod == 3) return r;
  if (r.rm != 4) {
    if (mod == 0) {
      if (r.rm == 5) {
        r.kind = EaKind::Offset;
        r.disp = Dword(b + 1);
        r.length = 5;
      } else {
        r.kind = EaKind::Base;
      }
      return r;
    }
    r.kind = EaKind::Base;
    if (r.rm == EBP) r.seg = SS;
    r.disp = mod == 1 ? SignedByte(b[1]) : Dword(b + 1);
    r.length = mod == 1 ? 2 : 5;
    return r;
  }
  const uint32_t sib = b[1];
  const uint32_t index = (sib >> 3) & 7;
  const uint32_t base = sib & 7;
  const bool hasIndex = index != 4;
  const bool hasBase = !(base == 5 && mod == 0);
  r.index = static_cast<uint8_t>(index);
  r.scale = static_cast<uint8_t>(sib >> 6);
  r.rm = static_cast<uint8_t>(base);
  if (hasBase && (base == ESP || base == EBP)) r.seg = SS;
  if (hasBase) {
    r.kind = hasIndex ? EaKind::BaseIndex : EaKind::Base;
  } else {
    r.kind = hasIndex ? EaKind::Index : EaKind::Offset;
  }
  const uint32_t dispMod = hasBase ? mod : 2;
  if (dispMod == 1) {
    r.disp = SignedByte(b[2]);
    r.length = 3;
  } else if (dispMod == 2) {
    r.disp = Dword(b + 2);
    r.length = 6;
  } else {
    r.length = 2;
  }
  return r;
}

}  // namespace zavik::decoding
