// The cache of decoded blocks and the walk that decodes one.
#include "core/blocks/build.h"

#include "core/blocks/general.h"
#include "core/decoder.h"

namespace zavik {

namespace {

// Empties the cache for code of `codeSize` bytes. While the size stays, only the slots of
// the blocks decoded are cleared, so that a cache dropped often (code written in place
// between short runs) costs what was decoded, not the size of the code memory.
void ForgetBlocks(BlockCache& cache, uint32_t codeSize) {
  if (cache.index.size() == codeSize) {
    for (const Block& block : cache.blocks) cache.index[block.ops.front().addr] = nullptr;
  } else {
    cache.index.assign(codeSize, nullptr);
  }
  cache.blocks.clear();
}

}  // namespace

void RefreshBlocks(Cpu& m) {
  BlockCache& cache = m.blockCache;
  if (cache.stamp != 0 && m.CodeMemory.decoded.value == cache.stamp && cache.tables == m.tables &&
      cache.compares == m.traceCompares) [[likely]]
    return;
  ForgetBlocks(cache, m.CodeMemory.size);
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
    const DecodeResult r = profile ? DecodeI386(m, addr, block.ops) : DecodeLegacy(m, addr);
    block.ops.push_back(r.op);
    addr += r.op.length;
    if (!r.goesOn || addr >= m.CodeMemory.size) break;
  }
  block.count = static_cast<uint32_t>(block.ops.size());
  if (profile) FuseBranches(block);
  DecodedOp end;
  end.run = EndOfBlock;
  end.addr = addr;
  block.ops.push_back(end);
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

Block* FindBlockAfter(Cpu& m, Block* previous, uint32_t eip) {
  if (eip >= m.CodeMemory.size) return nullptr;
  Block& block = BlockAt(m, eip);
  if (previous != nullptr) {
    previous->nextAt[1] = previous->nextAt[0];
    previous->next[1] = previous->next[0];
    previous->nextAt[0] = eip;
    previous->next[0] = &block;
  }
  return &block;
}

}  // namespace zavik
