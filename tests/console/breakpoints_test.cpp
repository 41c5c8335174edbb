// The breakpoint engine on a real guest (guests/breaks.asm): code breakpoints stop before
// their instruction, command-code breakpoints at the gate call, watchpoints after the
// instruction that wrote, through every write path; one-shot and disabled breakpoints;
// a hit pauses the player as the console's "emu" toggle does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "console/format.h"
#include "debugger/breakpoints.h"
#include "support/testkit.h"

namespace zavik::test {
namespace {

// The names of the addresses in the guest's table `marks`, in its order.
const std::vector<std::string> MarkNames = {
    "mov_store", "add_store", "shift_store", "word_store", "stos_store", "movs_store", "push_store",
    "call_store", "size_call", "idle", "leaf", "copy",
    "v_mov", "v_add", "v_shift", "v_word", "v_stos", "v_src", "v_movs", "v_screen"};

constexpr uint32_t GateCallAfterLabel = 5;  // ZCALL: mov ebx, list (5 bytes), then the call
constexpr uint32_t ScreenSizeGetCode = 0x14;
constexpr uint32_t WindowOpenCode = 0x20;

// A fresh player on the guest, with the guest's marks.
class Session {
 public:
  Session() : rig(Guest("breaks")) { ReadMarks(); }

  Player& p() { return rig.p(); }
  Breakpoints& dbg() { return p().dbg; }
  uint32_t At(const std::string& name) { return marks.at(name); }
  uint32_t Dword(uint32_t offset) {
    uint32_t v;
    std::memcpy(&v, p().cpu.DataMemory.data() + offset, 4);
    return v;
  }
  bool Running() { return p().con.Check1[TEmu]; }
  // Runs ticks until the player pauses (or `limit` ticks).
  void RunToPause(int limit = 20) {
    for (int i = 0; i < limit && Running() && !p().Ended(); ++i) rig.Ticks(1);
  }
  void Continue() { p().ToggleClicked(TEmu, true); }
  // Runs to the label (past the start-up's copy of the data) and goes on from there with
  // a clear log.
  void Reach(const std::string& label) {
    dbg().AddCode(At(label), true);
    RunToPause();
    ASSERT_EQ(p().cpu.EIP, At(label));
    dbg().ForgetHit();
    p().con.Log.Clear();
    Continue();
  }
  int BreakEntries() {
    int n = 0;
    for (size_t i = 0; i < p().con.Log.LineCount(); ++i)
      if (p().con.Log.Line(i).rfind("BREAK ", 0) == 0) ++n;
    return n;
  }

  Rig rig;
  std::map<std::string, uint32_t> marks;

 private:
  void ReadMarks() {
    const GuestMemory& code = p().cpu.CodeMemory;
    const std::string tag = "MARKS:";
    const uint8_t* end = code.data() + code.size;
    const uint8_t* at = std::search(code.data(), end, tag.begin(), tag.end());
    ASSERT_NE(at, end) << "no table of marks in the guest";
    at += tag.size();
    for (size_t i = 0; i < MarkNames.size(); ++i) {
      uint32_t v;
      std::memcpy(&v, at + 4 * i, 4);
      marks[MarkNames[i]] = v;
    }
  }
};

TEST(Breaks, ACodeBreakpointStopsBeforeItsInstruction) {
  for (const char* label : {"mov_store", "add_store", "stos_store", "size_call", "leaf"}) {
    SCOPED_TRACE(label);
    Session t;
    t.dbg().AddCode(t.At(label));
    t.RunToPause();
    ASSERT_FALSE(t.Running());
    EXPECT_EQ(t.p().cpu.EIP, t.At(label));
    ASSERT_TRUE(t.dbg().LastHit());
    const BreakHit& hit = *t.dbg().LastHit();
    EXPECT_EQ(hit.kind, BreakKind::Code);
    EXPECT_EQ(hit.address, t.At(label));
    EXPECT_EQ(hit.instrCount, t.p().cpu.InstrCount);
    EXPECT_EQ(t.p().con.Log.Line(0), "BREAK code " + Hex(t.At(label), 8));
    EXPECT_EQ(t.BreakEntries(), 1);
  }
  Session t;
  // The instruction at the breakpoint has not run.
  t.dbg().AddCode(t.At("mov_store"));
  t.RunToPause();
  EXPECT_EQ(t.Dword(t.At("v_mov")), 0xA0A0A0A0u);
}

TEST(Breaks, AHitPausesAsTheConsoleDoes) {
  Session t;
  t.dbg().AddCode(t.At("add_store"));
  t.RunToPause();
  ASSERT_FALSE(t.Running());
  EXPECT_FALSE(t.p().con.Check1[TStep]);
  const int32_t count = t.p().cpu.InstrCount;
  t.rig.Ticks(3);  // paused: the ticks run nothing and show the console
  EXPECT_EQ(t.p().cpu.EIP, t.At("add_store"));
  EXPECT_EQ(t.p().cpu.InstrCount, count);
  EXPECT_TRUE(t.rig.host.ConsoleVisible());
  EXPECT_EQ(t.BreakEntries(), 1);
}

TEST(Breaks, ContinuingRunsTheInstructionAtTheBreakpointAndStopsAtTheNext) {
  Session t;
  t.dbg().AddCode(t.At("mov_store"));
  t.dbg().AddCode(t.At("push_store"));
  t.RunToPause();
  ASSERT_EQ(t.p().cpu.EIP, t.At("mov_store"));
  t.Continue();
  t.RunToPause();
  EXPECT_EQ(t.p().cpu.EIP, t.At("push_store"));
  EXPECT_EQ(t.Dword(t.At("v_mov")), 0x11223344u);
  EXPECT_EQ(t.BreakEntries(), 2);
  EXPECT_EQ(t.dbg().Find(1)->hits, 1u);
  EXPECT_EQ(t.dbg().Find(2)->hits, 1u);
}

TEST(Breaks, StepFromABreakpointRunsOneInstruction) {
  Session t;
  t.dbg().AddCode(t.At("mov_store"));
  t.RunToPause();
  t.p().ToggleClicked(TStep, true);
  t.Continue();
  t.rig.Ticks(1);
  EXPECT_FALSE(t.Running());
  EXPECT_EQ(t.p().cpu.EIP, t.At("add_store"));
  EXPECT_EQ(t.BreakEntries(), 1);
}

TEST(Breaks, AOneShotBreakpointHitsOnceAndIsGone) {
  Session t;
  const int id = t.dbg().AddCode(t.At("leaf"), true);
  t.RunToPause();
  ASSERT_FALSE(t.Running());
  EXPECT_EQ(t.p().cpu.EIP, t.At("leaf"));
  EXPECT_EQ(t.dbg().LastHit()->id, id);
  EXPECT_EQ(t.dbg().Find(id), nullptr);
  EXPECT_FALSE(t.dbg().HasCodeBreaks());
  t.Continue();
  t.rig.Ticks(5);
  EXPECT_TRUE(t.Running());
  EXPECT_EQ(t.p().cpu.EIP, t.At("idle"));
  EXPECT_EQ(t.BreakEntries(), 1);
}

TEST(Breaks, SwitchedOffBreakpointsDoNotHit) {
  Session t;
  const int code = t.dbg().AddCode(t.At("mov_store"));
  const int api = t.dbg().AddApi(ScreenSizeGetCode);
  const int watch = t.dbg().AddWatch(t.At("v_mov"), 4);
  for (int id : {code, api, watch}) EXPECT_TRUE(t.dbg().Enable(id, false));
  t.rig.Ticks(5);
  EXPECT_TRUE(t.Running());
  EXPECT_EQ(t.p().cpu.EIP, t.At("idle"));
  EXPECT_FALSE(t.dbg().LastHit());
  EXPECT_EQ(t.BreakEntries(), 0);
  // Switched on again, the code breakpoint hits on the next pass (after a reset).
  EXPECT_TRUE(t.dbg().Enable(code, true));
  EXPECT_FALSE(t.dbg().Enable(99, true));
}

TEST(Breaks, ACommandCodeBreakpointHitsAtTheGateCall) {
  struct Case {
    const char* name;
    uint32_t code;
    const char* callLabel;  // "" for the first list, called from main
  };
  const Case cases[] = {
      {"screen size", ScreenSizeGetCode, "size_call"},
      {"window open", WindowOpenCode, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session t;
    t.dbg().AddApi(c.code);
    t.RunToPause();
    ASSERT_FALSE(t.Running());
    ASSERT_TRUE(t.dbg().LastHit());
    const BreakHit& hit = *t.dbg().LastHit();
    const uint32_t call = (*c.callLabel ? t.At(c.callLabel) : 0) + GateCallAfterLabel;
    EXPECT_EQ(hit.kind, BreakKind::Api);
    EXPECT_EQ(hit.code, c.code);
    if (*c.callLabel) {
      EXPECT_EQ(hit.address, call);
    }
    EXPECT_EQ(t.p().cpu.InstrStart, hit.address);  // paused after the call
    EXPECT_EQ(t.p().con.Log.Line(0), "BREAK api " + Hex(hit.address, 8));
    EXPECT_EQ(t.BreakEntries(), 1);
  }
}

TEST(Breaks, ACommandCodeBreakpointLetsTheListFinish) {
  Session t;
  t.dbg().AddApi(ScreenSizeGetCode);
  t.RunToPause();
  ASSERT_FALSE(t.Running());
  EXPECT_EQ(t.p().cpu.EIP, t.At("idle"));
  EXPECT_NE(t.Dword(t.At("v_screen")), 0u);
}

struct WatchCase {
  const char* name;
  const char* variable;   // a data label, or "" for the top of data memory (the stack)
  int32_t offset;         // added to the label, or to the top
  uint32_t length;
  const char* writer;
  uint32_t oldValue;
  uint32_t newValue;  // or, with newLabel, that label's address
  uint32_t writeLength;
  const char* newLabel = "";
  bool fromStart = false;  // the watchpoint is set before the start-up has run
};

TEST(Breaks, AWatchpointReportsTheWriteAndTheWriter) {
  const WatchCase cases[] = {
      {"immediate store", "v_mov", 0, 4, "mov_store", 0xA0A0A0A0, 0x11223344, 4},
      {"add in place", "v_add", 0, 4, "add_store", 0x100, 0x110, 4},
      {"shift in place", "v_shift", 0, 4, "shift_store", 0x1, 0x10, 4},
      {"word store", "v_word", 0, 4, "word_store", 0x5678, 0xBEEF, 2},
      {"string store", "v_stos", 0, 4, "stos_store", 0, 0xCAFEF00D, 4},
      {"string copy", "v_movs", 0, 4, "movs_store", 0x66, 0x77, 1},
      {"push", "", -4, 4, "push_store", 0, 0x5A5A5A5A, 4},
      {"call", "", -8, 4, "call_store", 0, 0, 4, "size_call"},
      {"one byte inside a store", "v_mov", 2, 1, "mov_store", 0xA0A0A0A0, 0x11223344, 4},
      {"the start-up's copy", "v_add", 1, 1, "copy", 0, 0x01, 1, "", true},
  };
  for (const WatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    Session t;
    const uint32_t base = *c.variable ? t.At(c.variable) : t.p().cpu.DataMemory.size;
    const uint32_t offset = base + static_cast<uint32_t>(c.offset);
    if (!c.fromStart) t.Reach("mov_store");
    t.dbg().AddWatch(offset, c.length);
    t.RunToPause();
    ASSERT_FALSE(t.Running());
    ASSERT_TRUE(t.dbg().LastHit());
    const BreakHit& hit = *t.dbg().LastHit();
    const uint32_t writer = t.At(c.writer);
    EXPECT_EQ(hit.kind, BreakKind::Watch);
    EXPECT_EQ(hit.address, writer);
    EXPECT_EQ(t.p().cpu.InstrCount, hit.instrCount + 1);  // paused after the writing instruction
    EXPECT_EQ(hit.writeLength, c.writeLength);
    EXPECT_EQ(hit.oldValue, c.oldValue);
    EXPECT_EQ(hit.newValue, *c.newLabel ? t.At(c.newLabel) : c.newValue);
    EXPECT_EQ(t.p().con.Log.Line(0), "BREAK watch " + Hex(writer, 8));
    EXPECT_EQ(t.BreakEntries(), 1);
  }
}

TEST(Breaks, AWatchpointCatchesTheServicesWritesAtTheGateCall) {
  Session t;
  t.Reach("mov_store");
  t.dbg().AddWatch(t.At("v_screen"), 8);
  t.RunToPause();
  ASSERT_FALSE(t.Running());
  ASSERT_TRUE(t.dbg().LastHit());
  const BreakHit& hit = *t.dbg().LastHit();
  EXPECT_EQ(hit.kind, BreakKind::Watch);
  EXPECT_EQ(hit.address, t.At("size_call") + GateCallAfterLabel);
  EXPECT_EQ(hit.writeAddress, t.At("v_screen"));
  EXPECT_EQ(hit.oldValue, 0u);
  EXPECT_EQ(hit.newValue, t.Dword(t.At("v_screen")) & (hit.writeLength == 4 ? 0xFFFFFFFFu : (1u << 8 * hit.writeLength) - 1));
  EXPECT_EQ(t.BreakEntries(), 1);
}

TEST(Breaks, ReadsAndWritesElsewhereDoNotHitAWatchpoint) {
  Session t;
  t.Reach("mov_store");
  t.dbg().AddWatch(t.At("v_src"), 4);  // only read by the string copy
  t.rig.Ticks(5);
  EXPECT_TRUE(t.Running());
  EXPECT_EQ(t.p().cpu.EIP, t.At("idle"));
  EXPECT_FALSE(t.dbg().LastHit());
}

TEST(Breaks, WithoutWatchpointsTheDirectWritePathsAreBack) {
  Session t;
  t.Reach("mov_store");
  const int id = t.dbg().AddWatch(t.At("v_mov"), 4);
  t.RunToPause();
  const GuestMemory& data = t.p().cpu.DataMemory;
  EXPECT_TRUE(data.writeBase >= t.At("v_mov") + 4 || data.writeBase + data.writeSize <= t.At("v_mov"))
      << "the direct write window leaves the watched range out";
  t.dbg().Remove(id);
  t.Continue();
  t.rig.Ticks(2);
  EXPECT_EQ(data.writeBase, 0u);
  EXPECT_EQ(data.writeSize, data.size);
  EXPECT_EQ(t.Dword(t.At("v_add")), 0x110u);
}

TEST(Breaks, TheLogEntryNamesTheSymbol) {
  Session t;
  t.dbg().symbols.Add({"main", t.At("mov_store"), SymbolSpace::Code});
  t.dbg().AddCode(t.At("add_store"));
  t.RunToPause();
  const std::string where = "main+0x" + HexLower(t.At("add_store") - t.At("mov_store"));
  EXPECT_EQ(t.p().con.Log.Line(0), "BREAK code " + Hex(t.At("add_store"), 8) + " " + where);
  EXPECT_EQ(t.dbg().LastHit()->where, where);
}

}  // namespace
}  // namespace zavik::test
