// Small portable forms of library facilities that not every standard library this player
// is built with offers yet (the browser build's libc++ lacks both): each works on every
// compiler, so the code that uses them needs no conditional.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>

namespace zavik {

// The bytes of `from` seen as a `To` of the same size (std::bit_cast, not constexpr).
template <typename To, typename From>
To BitCast(const From& from) {
  static_assert(sizeof(To) == sizeof(From), "BitCast needs types of one size");
  static_assert(std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>,
                "BitCast needs trivially copyable types");
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
}

// An array of `n` trivially default-constructible items left uninitialised, as
// std::make_unique_for_overwrite<T[]> makes it.
template <typename T>
std::unique_ptr<T[]> MakeUninitialisedArray(size_t n) {
  static_assert(std::is_trivially_default_constructible_v<T>, "the items are left uninitialised");
  return std::unique_ptr<T[]>(new T[n]);
}

}  // namespace zavik
