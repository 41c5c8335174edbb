// The cache of decoded blocks and the walk that decodes one.
#include "core/blocks/build.h"

#include "core/blocks/general.h"
#include "core/decoder.h"

namespace zavik {

void RefreshBlocks(Cpu& m) {
  BlockCache& cache = m.blockCache;
  if (cache.stamp != 0 && m.CodeMemory.decoded.value == cache.stamp && cache.tables == m.tables &&
      cache.compares == m.traceCompares) [[likely]]
    return;
  cache.index.assign(m.CodeMemory.size, nullptr);
  cache.blocks.clear();
  cache.stamp = ++cache.nextStamp;
  m.CodeMemory.decoded.value = cache.stamp;
  cache.tables = m.tables;
  cache.compares = m.traceCompares;
}

DecodeResult DecodeGeneral(const Cpu& m, uint32_t addr) {
  const uint8_t* bytes = m.CodeMemory.data() + addr;
  const Dispatch d = m.tables->plain;
  DecodeResult r;
  r.op.run = RunGeneral;
  r.op.handler = d.handlers[size_t{d.rows[bytes[1]]} + bytes[0]];
  r.op.addr = addr;
  return r;
}

namespace {

Block Decode(const Cpu& m, uint32_t eip) {
  Block block;
  const bool profile = m.tables == &I386Dispatch;
  uint32_t addr = eip;
  for (int n = 0; n < MaxBlockLength; ++n) {
    const DecodeResult r = profile ? DecodeI386(m, addr) : DecodeGeneral(m, addr);
    block.ops.push_back(r.op);
    addr += r.op.length;
    if (!r.goesOn || addr >= m.CodeMemory.size) break;
  }
  return block;
}

}  // namespace

Block& BlockAt(Cpu& m, uint32_t eip) {
  BlockCache& cache = m.blockCache;
  Block*& slot = cache.index[eip];
  if (slot == nullptr) [[unlikely]] {
    cache.blocks.push_back(Decode(m, eip));
    slot = &cache.blocks.back();
  }
  return *slot;
}

Block& BlockAfter(Cpu& m, Block* previous, uint32_t eip) {
  if (previous == nullptr) return BlockAt(m, eip);
  if (previous->nextAt[0] == eip) return *previous->next[0];
  if (previous->nextAt[1] == eip) return *previous->next[1];
  Block& block = BlockAt(m, eip);
  previous->nextAt[1] = previous->nextAt[0];
  previous->next[1] = previous->next[0];
  previous->nextAt[0] = eip;
  previous->next[0] = &block;
  return block;
}

}  // namespace zavik
