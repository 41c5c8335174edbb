// The decoded form of guest code: each instruction decoded once into a DecodedOp (the
// function that runs it, its operands, immediates and length), instructions grouped into
// blocks that end at a control transfer or at an instruction that runs through its
// general handler. Code memory is never written by the guest, so a block stays valid
// until the code memory is replaced (a reload, a state load), the profile's tables change
// or the comparison trace is switched (the form of SUB and CMP follows it).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

namespace zavik {

struct Cpu;
struct DecodedOp;
struct DispatchTables;
// As in core/decoder.h.
using InstructionHandler = uint32_t (*)(Cpu&, uint32_t eip);

// Runs one decoded instruction and the rest of its block (a form that goes on passes
// control to the next one's form as a tail call), and returns the address the block goes
// on to. The forms keep EIP, InstrStart, the count and the trace for the block's end,
// unless one leaves through RunGeneral, which puts them in place first.
using DecodedFn = uint32_t (*)(Cpu&, const DecodedOp&);

// The memory operand's address recipe: which registers take part.
enum class EaKind : uint8_t { Register, Offset, Base, BaseIndex, Index };

struct DecodedOp {
  DecodedFn run = nullptr;
  InstructionHandler handler = nullptr;  // the general handler: the fallback of every form
  uint32_t addr = 0;                     // the instruction's first byte
  uint32_t imm = 0;                      // immediate, or a jump's target
  uint32_t disp = 0;                     // the memory operand's displacement
  uint8_t length = 0;
  uint8_t reg = 0;    // the reg field (a register or the group's operation)
  uint8_t rm = 0;     // the register operand, or the memory operand's base
  uint8_t index = 0;  // the memory operand's index register
  uint8_t scale = 0;  // its shift
  uint8_t seg = 0;    // the memory operand's segment register
};

struct Block {
  // The instructions, then an end mark (EndOfBlock, at the address after the last one)
  // that the last instruction reaches when it goes on.
  std::vector<DecodedOp> ops;
  uint32_t count = 0;  // the instructions: ops without the end mark
  // The two blocks last run after this one, by their addresses: the loop goes on to them
  // without looking the address up.
  std::array<uint32_t, 2> nextAt{~0u, ~0u};
  std::array<Block*, 2> next{};
};

// Where the running block stands: what RunGeneral needs to put the bookkeeping of the
// instructions before it in place.
struct BlockCursor {
  const DecodedOp* first = nullptr;
  uint32_t count0 = 0;   // InstrCount at the block's entry
  uint32_t traced = 0;   // instructions of the block already in the trace ring
  // The instruction whose general handler ended the run of the block, or nullptr when
  // the block ran to its end.
  const DecodedOp* general = nullptr;
};

// The flags of the last flag-setting decoded form, not yet written into EFLAGS: the kind
// of operation and its operands. RunGeneral, and the loop before anything else can look
// at the machine, write them (Materialize, core/blocks/flags.h); the forms that test a
// condition read them as they are.
enum class PendingKind : uint8_t { None, Sub8, Sub32, Add8, Add32, Logic8, Logic32, Inc32, Dec32, Outcome8, Outcome32 };
struct PendingFlags {
  PendingKind kind = PendingKind::None;
  uint32_t a = 0, b = 0;  // the operands (for a logic operation or an outcome, a is the result)
  // INC and DEC: the CF they keep. An outcome (a shift, a multiply: a result with the CF
  // and OF it gave, AF clear): CF in bit 0, OF in bit 1.
  uint32_t carry = 0;
};

// The decoded blocks of one code memory, by entry address. A copy starts empty (the
// blocks point at one another).
struct BlockCache {
  BlockCache() = default;
  BlockCache(const BlockCache& /*other*/) {}
  BlockCache& operator=(const BlockCache& /*other*/) {
    *this = BlockCache{};
    return *this;
  }
  BlockCache(BlockCache&&) = default;
  BlockCache& operator=(BlockCache&&) = default;

  std::vector<Block*> index;  // per code address: the block that starts there, or nullptr
  std::deque<Block> blocks;
  uint64_t stamp = 0;           // the stamp it put on the code memory it decoded
  uint64_t nextStamp = 0;
  const DispatchTables* tables = nullptr;
  bool compares = false;
  BlockCursor cursor;
  PendingFlags pending;

  // What the loop writes only when something may look (WriteDeferred, run.cpp): the blocks
  // run since the trace ring was last written (the newest 128 runs cover the ring), and the
  // last instruction, when a decoded form ran it, with the address it went on to.
  struct TraceRun {
    const DecodedOp* first = nullptr;
    uint32_t count = 0;
  };
  std::array<TraceRun, 128> runs{};
  uint32_t runsNext = 0;
  uint32_t untraced = 0;  // instructions run since the ring was written
  const DecodedOp* lastDecoded = nullptr;
  uint32_t lastNext = 0;
};

}  // namespace zavik
