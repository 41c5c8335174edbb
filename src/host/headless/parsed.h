// The outcome of parsing outside input (a command line, an events file): the value, or a
// message for the user saying what is wrong.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace zavik {

template <class T>
class Parsed {
 public:
  Parsed(T value) : value_(std::move(value)) {}  // NOLINT: a value converts implicitly
  static Parsed Fail(std::string message) { return Parsed(std::move(message), 0); }

  explicit operator bool() const { return value_.has_value(); }
  const T& operator*() const& { return *value_; }
  T& operator*() & { return *value_; }
  T&& operator*() && { return std::move(*value_); }
  const T* operator->() const { return &*value_; }
  T* operator->() { return &*value_; }
  // What is wrong ("" when parsed).
  const std::string& Error() const { return error_; }

 private:
  Parsed(std::string message, int) : error_(std::move(message)) {}
  std::optional<T> value_;
  std::string error_;
};

}  // namespace zavik
