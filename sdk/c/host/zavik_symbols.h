// Host side of the C SDK: reads the symbol list (nm -n output) that zavik_c_app writes
// beside an image, so that a tool or a test can find a C object in data memory or a label
// in code memory.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace zavik::sdk {

class Symbols {
 public:
  explicit Symbols(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string value, type, name;
      if (fields >> value >> type >> name) addresses_[name] = static_cast<uint32_t>(std::stoul(value, nullptr, 16));
    }
  }
  bool Empty() const { return addresses_.empty(); }
  // The address of a symbol: a data offset for data objects, a code offset for code.
  std::optional<uint32_t> Find(const std::string& name) const {
    const auto it = addresses_.find(name);
    if (it == addresses_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::map<std::string, uint32_t> addresses_;
};

}  // namespace zavik::sdk
