/*
 * Follows code from the start addresses with an explicit work stack, decoding each address at most
 * once, and collects the unsupported encodings in a map whose key order gives the result its order
 * by address.
 */
#include "core/disasm_walk.h"

#include <algorithm>
#include <map>
#include <vector>

namespace zavik {

std::vector<Disassembly> UnsupportedReachable(std::span<const uint8_t> code, const std::vector<uint32_t>& starts,
                                              Profile profile) {
  std::vector<bool> seen(code.size(), false);
  std::map<uint32_t, Disassembly> found;
  // Reversed so that the first start is popped first.
  std::vector<uint32_t> work(starts.rbegin(), starts.rend());
  const auto follow = [&](uint32_t address) {
    if (address < code.size() && !seen[address]) work.push_back(address);
  };
  while (!work.empty()) {
    uint32_t at = work.back();
    work.pop_back();
    // One straight run of instructions; the other ways out are queued.
    while (at < code.size() && !seen[at]) {
      // Marked before decoding, so a loop back to this address ends the run.
      seen[at] = true;
      Disassembly d = Disassemble(code, at, profile);
      if (!d.supported) {
        found.emplace(at, std::move(d));
        break;
      }
      const uint32_t next = at + d.length;
      // Branches and calls queue their target and also fall through to `next`.
      if (d.target) follow(*d.target);
      if (d.flow == Flow::Jump || d.flow == Flow::Return || d.flow == Flow::Indirect || d.flow == Flow::Stop) break;
      at = next;
    }
  }
  std::vector<Disassembly> out;
  out.reserve(found.size());
  for (auto& [address, d] : found) out.push_back(std::move(d));
  return out;
}

}  // namespace zavik
