// RunControl on a real player running real guests: each row brings the guest into a run
// state, makes requests as the console's toggle bar, the debugger panel and zavik-run's
// prompt make them, runs ticks of the execution loop, and checks the new state, the
// reason of the pause, the toggle bar's view of "emu", "step" and "API", and where EIP
// stands. Addresses are the guests' labels, read from the map beside each image.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/machine.h"
#include "debugger/breakpoints.h"
#include "debugger/symbols.h"
#include "services/state.h"
#include "session/input.h"
#include "session/run_control.h"
#include "support/testkit.h"

namespace zavik::test {
namespace {

// Where the machine stands before the requests.
enum class From {
  Running,       // running from `at`; no tick has run since
  Paused,        // paused at `at` by a click on "emu"
  AtBreakpoint,  // paused at a code breakpoint at `at`, which stays set
  Stepping,      // "step" on, paused at `at` after single steps from the stretch's start
};

// A request, made the way a front end makes it.
enum class Ask {
  Nothing,
  // The calls of the debugger panel and the prompt.
  Continue,
  Pause,
  StepInstruction,
  StepOver,
  RunTo,
  StopAtTick,
  // Clicks on the console's toggle bar.
  EmuOn,
  EmuOff,
  StepOn,
  StepOff,
  ApiOn,
  ApiOff,
  // A code breakpoint at `where` (the debugger's, not a request of the run).
  Break,
};

struct Go {
  Ask ask = Ask::Nothing;
  const char* where = "";  // RunTo, Break: a label or "label+N"
  int ahead = 0;           // StopAtTick: how many ticks after the last one
  int ticks = 1;           // ticks of the execution loop after the request
};

// The state after the requests.
struct Then {
  bool running = false;
  bool step = false;
  bool api = false;
  PauseReason reason = PauseReason::None;
  const char* eip = "";  // the label EIP stands at
};

using Registers = std::vector<std::pair<int, uint32_t>>;
constexpr const char* RegisterNames[8] = {"EAX", "ECX", "EDX", "EBX", "ESP", "EBP", "ESI", "EDI"};

struct Row {
  const char* name;
  const char* section;  // where EIP is put before the state is made
  const char* at;       // where the state leaves EIP
  From from;
  std::vector<Go> goes;
  Then then;
  int counted = -1;  // instructions counted by the requests' ticks; -1 leaves it unchecked
  Registers registers = {};
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

constexpr bool Runs = true;
constexpr bool Stops = false;
constexpr bool StepOn = true;
constexpr bool StepOff = false;
constexpr bool ApiOn = true;
constexpr bool ApiOff = false;

// The address of a label ("name" or "name+N") of the player's guest.
uint32_t Address(const Player& p, const std::string& where) {
  const auto address = ParseAddress(where, p.dbg.symbols);
  EXPECT_TRUE(address.has_value()) << "no label " << where;
  return address.value_or(0);
}

// EIP as a label, for the messages.
std::string Where(const Player& p) { return p.dbg.symbols.Describe(p.cpu.EIP); }

uint32_t DataDword(const Player& p, uint32_t offset) {
  const auto& b = p.cpu.DataMemory.bytes;
  return b.at(offset) | (b.at(offset + 1) << 8) | (b.at(offset + 2) << 16) |
         (static_cast<uint32_t>(b.at(offset + 3)) << 24);
}

// A player on a guest with the requests of the table.
class Driver {
 public:
  explicit Driver(const std::string& guest) : rig_(Guest(guest)) {}

  Player& p() { return rig_.p(); }
  RunControl& run() { return rig_.p().run; }
  void Ticks(int n) { rig_.Ticks(n); }
  uint32_t At(const std::string& where) { return Address(p(), where); }
  void Click(int toggle, bool on) { p().ToggleClicked(toggle, on); }

  void Request(const Go& go) {
    switch (go.ask) {
      case Ask::Nothing: break;
      case Ask::Continue: run().Continue(); break;
      case Ask::Pause: run().Pause(); break;
      case Ask::StepInstruction: run().StepInstruction(); break;
      case Ask::StepOver: run().StepOver(); break;
      case Ask::RunTo: run().RunTo(At(go.where)); break;
      case Ask::StopAtTick: run().StopAtTick(run().Ticks() + static_cast<uint64_t>(go.ahead)); break;
      case Ask::EmuOn: Click(TEmu, true); break;
      case Ask::EmuOff: Click(TEmu, false); break;
      case Ask::StepOn: Click(TStep, true); break;
      case Ask::StepOff: Click(TStep, false); break;
      case Ask::ApiOn: Click(TApi, true); break;
      case Ask::ApiOff: Click(TApi, false); break;
      case Ask::Break: p().dbg.AddCode(At(go.where)); break;
    }
    Ticks(go.ticks);
  }

  void Requests(const std::vector<Go>& goes) {
    for (const Go& go : goes) Request(go);
  }

  // The run state and the toggle bar's view of it.
  void ExpectState(const Then& then) {
    const RunControl& r = run();
    EXPECT_EQ(r.Running(), then.running);
    EXPECT_EQ(r.StepMode(), then.step);
    EXPECT_EQ(r.GateStops(), then.api);
    EXPECT_STREQ(PauseReasonName(r.Reason()), PauseReasonName(then.reason));
    EXPECT_EQ(p().con.Check1[TEmu], then.running) << "the bar shows \"emu\"";
    EXPECT_EQ(p().con.Check1[TStep], then.step) << "the bar shows \"step\"";
    EXPECT_EQ(p().con.Check1[TApi], then.api) << "the bar shows \"API\"";
    if (!then.running) {
      for (const Breakpoint& b : p().dbg.List())
        EXPECT_FALSE(b.oneShot) << "the one-shot breakpoint at " << p().dbg.symbols.Describe(b.address)
                                << " is left behind by the pause";
    }
    if (*then.eip != '\0') {
      EXPECT_EQ(p().cpu.EIP, At(then.eip)) << "EIP stands at " << Where(p());
    }
  }

 private:
  Rig rig_;
};

// The run_control guest, brought to the row's state.
class RunControlTable : public ::testing::TestWithParam<Row> {
 protected:
  RunControlTable() : d_("run_control") {}

  // The guest initialises and waits at `idle`; paused there, EIP moves to the row's
  // stretch, and the run goes on from there into the row's state.
  void Bring(const Row& row) {
    ASSERT_FALSE(d_.p().dbg.symbols.Empty()) << "the guest's map lies beside it";
    d_.Ticks(1);
    ASSERT_EQ(d_.p().cpu.EIP, d_.At("idle")) << Where(d_.p());
    d_.Click(TEmu, false);
    d_.Ticks(1);
    d_.p().cpu.EIP = d_.At(row.section);
    const uint32_t at = d_.At(row.at);
    switch (row.from) {
      case From::AtBreakpoint:
        d_.p().dbg.AddCode(at);
        d_.Click(TEmu, true);
        d_.Ticks(1);
        break;
      case From::Stepping:
        d_.Click(TStep, true);
        for (int i = 0; i < 16 && d_.p().cpu.EIP != at; ++i) {
          d_.Click(TEmu, true);
          d_.Ticks(1);
        }
        break;
      case From::Paused:
      case From::Running:
        if (d_.p().cpu.EIP != at) {
          d_.p().dbg.AddCode(at, true);
          d_.Click(TEmu, true);
          d_.Ticks(1);
          d_.Click(TEmu, false);
        }
        if (row.from == From::Running) d_.Click(TEmu, true);
        break;
    }
    ASSERT_EQ(d_.p().cpu.EIP, at) << "the state is made at " << row.at << ", EIP stands at " << Where(d_.p());
    const RunControl& run = d_.p().run;
    switch (row.from) {
      case From::Running: ASSERT_EQ(run.Reason(), PauseReason::None); break;
      case From::Paused: ASSERT_EQ(run.Reason(), PauseReason::Toggle); break;
      case From::AtBreakpoint: ASSERT_EQ(run.Reason(), PauseReason::Breakpoint); break;
      case From::Stepping: ASSERT_EQ(run.Reason(), PauseReason::Step); break;
    }
    ASSERT_EQ(run.Running(), row.from == From::Running);
    ASSERT_EQ(run.StepMode(), row.from == From::Stepping);
  }

  Driver d_;
};

TEST_P(RunControlTable, RequestInState) {
  const Row& row = GetParam();
  Bring(row);
  if (HasFatalFailure()) return;
  const int32_t before = d_.p().cpu.InstrCount;
  d_.Requests(row.goes);
  ASSERT_FALSE(d_.p().Ended()) << d_.p().EndReason();
  d_.ExpectState(row.then);
  if (row.counted >= 0) {
    EXPECT_EQ(d_.p().cpu.InstrCount - before, row.counted) << "instructions counted";
  }
  for (const auto& [reg, value] : row.registers)
    EXPECT_EQ(static_cast<uint32_t>(d_.p().cpu.Regs[reg]), value) << RegisterNames[reg];
}

using R = PauseReason;

const Row Rows[] = {
    // Running and paused, through the calls and through the toggle bar.
    {"ContinueFromPaused", "plain", "plain", From::Paused, {{Ask::Continue}},
     {Runs, StepOff, ApiOff, R::None, "plain_park"}, 2},
    {"EmuOnFromPaused", "plain", "plain", From::Paused, {{Ask::EmuOn}},
     {Runs, StepOff, ApiOff, R::None, "plain_park"}, 2},
    {"PauseWhileRunningRunsNothing", "plain", "plain", From::Running, {{Ask::Pause}},
     {Stops, StepOff, ApiOff, R::Toggle, "plain"}, 0},
    {"EmuOffWhileRunningRunsNothing", "plain", "plain", From::Running, {{Ask::EmuOff}},
     {Stops, StepOff, ApiOff, R::Toggle, "plain"}, 0},
    {"PauseAfterATick", "plain", "plain", From::Running, {{Ask::Nothing}, {Ask::Pause}},
     {Stops, StepOff, ApiOff, R::Toggle, "plain_park"}, 2},
    {"PauseWhilePausedAtABreakpoint", "plain", "plain", From::AtBreakpoint, {{Ask::EmuOff}},
     {Stops, StepOff, ApiOff, R::Toggle, "plain"}, 0},

    // The "step" toggle: one instruction per "emu" click, each a prefix byte of its own.
    {"StepOnWhileRunningTakesOneStep", "plain", "plain", From::Running, {{Ask::StepOn}},
     {Stops, StepOn, ApiOff, R::Step, "plain_next"}, 1},
    {"StepOnWhilePausedRunsNothing", "plain", "plain", From::Paused, {{Ask::StepOn}},
     {Stops, StepOn, ApiOff, R::Toggle, "plain"}, 0},
    {"EmuOnInStepModeTakesOneStep", "plain", "plain_next", From::Stepping, {{Ask::EmuOn}},
     {Stops, StepOn, ApiOff, R::Step, "plain_park"}, 1},
    {"StepModeStepsThePrefixByteAlone", "word_lead", "word_move", From::Stepping, {{Ask::EmuOn}},
     {Stops, StepOn, ApiOff, R::Step, "word_move+1"}, 1},
    {"StepOffInStepModeThenEmuOnRunsOn", "plain", "plain_next", From::Stepping,
     {{.ask = Ask::StepOff, .ticks = 0}, {Ask::EmuOn}}, {Runs, StepOff, ApiOff, R::None, "plain_park"}, 1},
    {"StepOffInStepModeStaysPaused", "plain", "plain_next", From::Stepping, {{Ask::StepOff}},
     {Stops, StepOff, ApiOff, R::Step, "plain_next"}, 0},

    // The "API" toggle: a far call to the gate pauses after it.
    {"ApiOnWhilePausedRunsNothing", "gate_call", "gate_call", From::Paused, {{Ask::ApiOn}},
     {Stops, StepOff, ApiOn, R::Toggle, "gate_call"}, 0},
    {"ApiOnThenTheGateCallPauses", "gate_call", "gate_call", From::Paused,
     {{.ask = Ask::ApiOn, .ticks = 0}, {Ask::EmuOn}}, {Stops, StepOff, ApiOn, R::ApiToggle, "gate_back"}, 2,
     {{EBX, 8}}},
    {"ApiOffThenTheGateCallRunsOn", "gate_call", "gate_call", From::Paused,
     {{.ask = Ask::ApiOn, .ticks = 0}, {.ask = Ask::ApiOff, .ticks = 0}, {Ask::EmuOn}},
     {Runs, StepOff, ApiOff, R::None, "gate_park"}, 3},

    // One whole instruction: its prefixes and all its repetitions.
    {"StepInstructionOnAPlainOne", "plain", "plain", From::Paused, {{Ask::StepInstruction}},
     {Stops, StepOff, ApiOff, R::Step, "plain_next"}, 1},
    {"StepInstructionWhileRunning", "plain", "plain", From::Running, {{Ask::StepInstruction}},
     {Stops, StepOff, ApiOff, R::Step, "plain_next"}, 1},
    {"StepInstructionRunsTheOperandSizePrefixWithIt", "word_move", "word_move", From::Paused,
     {{Ask::StepInstruction}}, {Stops, StepOff, ApiOff, R::Step, "word_done"}, 2},
    {"StepInstructionRunsEveryRepetitionOfRepMovsb", "copy", "copy_rep", From::Paused, {{Ask::StepInstruction}},
     {Stops, StepOff, ApiOff, R::Step, "copy_done"}, 5, {{ECX, 0}}},
    {"StepInstructionRunsAnIgnoredRepeatPrefixWithItsInstruction", "ignored_rep", "ignored_rep", From::Paused,
     {{Ask::StepInstruction}}, {Stops, StepOff, ApiOff, R::Step, "ignored_done"}, 2},
    {"StepInstructionInStepModeRunsTheWholeInstruction", "word_lead", "word_move", From::Stepping,
     {{Ask::StepInstruction}}, {Stops, StepOff, ApiOff, R::Step, "word_done"}, 2},
    {"StepInstructionOverTheGateCall", "gate_call", "gate_call+5", From::Paused, {{Ask::StepInstruction}},
     {Stops, StepOff, ApiOff, R::Step, "gate_back"}, 1, {{EBX, 8}}},

    // A step over a call runs until the call returns; anything else is one instruction.
    {"StepOverAPlainInstruction", "plain", "plain", From::Paused, {{Ask::StepOver}},
     {Stops, StepOff, ApiOff, R::Step, "plain_next"}, 1},
    {"StepOverANearCall", "near_call", "near_call", From::Paused, {{Ask::StepOver}},
     {Stops, StepOff, ApiOff, R::Step, "near_back"}, 4, {{EDX, 2}}},
    {"StepOverANearCallInStepMode", "near_lead", "near_call", From::Stepping, {{Ask::StepOver}},
     {Stops, StepOff, ApiOff, R::Step, "near_back"}, 4, {{EDX, 2}}},
    {"StepOverRepMovsb", "copy", "copy_rep", From::Paused, {{Ask::StepOver}},
     {Stops, StepOff, ApiOff, R::Step, "copy_done"}, 5, {{ECX, 0}}},
    {"StepOverStopsAtABreakpointInsideTheCall", "near_call", "near_call", From::Paused,
     {{.ask = Ask::Break, .where = "routine+1", .ticks = 0}, {Ask::StepOver}},
     {Stops, StepOff, ApiOff, R::Breakpoint, "routine+1"}, 2},
    {"ContinueAfterAStepOverStoppedInsideTheCallRunsOn", "near_call", "near_call", From::Paused,
     {{.ask = Ask::Break, .where = "routine+1", .ticks = 0}, {Ask::StepOver}, {Ask::Continue}},
     {Runs, StepOff, ApiOff, R::None, "near_park"}, 5},
    {"StepOverOntoABreakpointAtTheReturn", "near_call", "near_call", From::Paused,
     {{.ask = Ask::Break, .where = "near_back", .ticks = 0}, {Ask::StepOver}},
     {Stops, StepOff, ApiOff, R::Breakpoint, "near_back"}, 4},

    // A run to an address: a one-shot stop there.
    {"RunToAnAddress", "plain", "plain", From::Paused, {{.ask = Ask::RunTo, .where = "plain_park"}},
     {Stops, StepOff, ApiOff, R::Breakpoint, "plain_park"}, 2},
    {"RunToInsideACall", "near_call", "near_call", From::Paused, {{.ask = Ask::RunTo, .where = "routine+2"}},
     {Stops, StepOff, ApiOff, R::Breakpoint, "routine+2"}, 3},
    {"ContinueAfterARunToStoppedEarlierRunsOn", "near_call", "near_call", From::Paused,
     {{.ask = Ask::Break, .where = "routine", .ticks = 0}, {.ask = Ask::RunTo, .where = "near_park"}, {Ask::Continue}},
     {Runs, StepOff, ApiOff, R::None, "near_park"}, 5},

    // The stop at a tick: it pauses when that tick begins, before any of its instructions.
    {"StopAtTheNextTick", "plain", "plain", From::Running, {{.ask = Ask::StopAtTick, .ahead = 1}},
     {Stops, StepOff, ApiOff, R::Tick, "plain"}, 0},
    {"StopAtTheSecondTick", "plain", "plain", From::Running, {{.ask = Ask::StopAtTick, .ahead = 2, .ticks = 3}},
     {Stops, StepOff, ApiOff, R::Tick, "plain_park"}, 2},
    {"StopAtATickWhilePausedKeepsTheReason", "plain", "plain", From::AtBreakpoint,
     {{.ask = Ask::StopAtTick, .ahead = 1}}, {Stops, StepOff, ApiOff, R::Breakpoint, "plain"}, 0},
    {"ContinueAfterTheStopTick", "plain", "plain", From::Running,
     {{.ask = Ask::StopAtTick, .ahead = 1}, {Ask::Continue}}, {Runs, StepOff, ApiOff, R::None, "plain_park"}, 2},

    // The Cpu's own stops.
    {"Int3PausesInStepMode", "trap", "trap", From::Paused, {{Ask::EmuOn}},
     {Stops, StepOn, ApiOff, R::Breakpoint, "trap_back"}, 1},
    {"EmuOnAfterInt3TakesOneStep", "trap", "trap", From::Paused, {{Ask::EmuOn}, {Ask::EmuOn}},
     {Stops, StepOn, ApiOff, R::Step, "trap_park"}, 2},
    {"StepInstructionOntoInt3", "trap", "trap", From::Paused, {{Ask::StepInstruction}},
     {Stops, StepOn, ApiOff, R::Breakpoint, "trap_back"}, 1},
    {"UndefinedOpcodeIsAFault", "undefined", "undefined", From::Paused, {{Ask::EmuOn}},
     {Stops, StepOff, ApiOff, R::Fault, "undefined_back"}, 1},
    {"DivisionByZeroIsAFaultInStepMode", "divide", "divide_op", From::Paused, {{Ask::EmuOn}},
     {Stops, StepOn, ApiOff, R::Fault, "divide_back"}, 1},
    {"ContinueAfterADivisionFaultTakesOneStep", "divide", "divide_op", From::Paused, {{Ask::EmuOn}, {Ask::EmuOn}},
     {Stops, StepOn, ApiOff, R::Step, "divide_park"}, 2},
    {"ApiStopWhileRunning", "gate_call", "gate_call", From::Running, {{.ask = Ask::ApiOn, .ticks = 1}},
     {Stops, StepOff, ApiOn, R::ApiToggle, "gate_back"}, 2, {{EBX, 8}}},
    {"StepOverTheGateCallWithApiOn", "gate_call", "gate_call+5", From::Paused,
     {{.ask = Ask::ApiOn, .ticks = 0}, {Ask::StepOver}}, {Stops, StepOff, ApiOn, R::ApiToggle, "gate_back"}, 1},

    // Once wrong: going on from a code breakpoint moves on past it instead of hitting it
    // again, however the run goes on.
    {"ContinueFromABreakpointMovesOn", "plain", "plain", From::AtBreakpoint, {{Ask::Continue}},
     {Runs, StepOff, ApiOff, R::None, "plain_park"}, 2},
    {"EmuOnFromABreakpointMovesOn", "plain", "plain", From::AtBreakpoint, {{Ask::EmuOn}},
     {Runs, StepOff, ApiOff, R::None, "plain_park"}, 2},
    {"StepFromABreakpointMovesOn", "plain", "plain", From::AtBreakpoint, {{Ask::StepInstruction}},
     {Stops, StepOff, ApiOff, R::Step, "plain_next"}, 1},
    {"StepModeFromABreakpointMovesOn", "plain", "plain", From::AtBreakpoint, {{.ask = Ask::StepOn, .ticks = 0}, {Ask::EmuOn}},
     {Stops, StepOn, ApiOff, R::Step, "plain_next"}, 1},
    {"StepOverFromABreakpointAtACall", "near_call", "near_call", From::AtBreakpoint, {{Ask::StepOver}},
     {Stops, StepOff, ApiOff, R::Step, "near_back"}, 4},
    {"StepFromABreakpointAtAPrefixedInstruction", "word_move", "word_move", From::AtBreakpoint,
     {{Ask::StepInstruction}}, {Stops, StepOff, ApiOff, R::Step, "word_done"}, 2},
    {"RunToFromABreakpointMovesOn", "plain", "plain", From::AtBreakpoint,
     {{.ask = Ask::RunTo, .where = "plain_park"}}, {Stops, StepOff, ApiOff, R::Breakpoint, "plain_park"}, 2},
    // Once wrong: a step over the far call into the gate (the SDK's ZCALL) steps over it as
    // one instruction.
    {"StepOverTheGateCall", "gate_call", "gate_call+5", From::Paused, {{Ask::StepOver}},
     {Stops, StepOff, ApiOff, R::Step, "gate_back"}, 1, {{EBX, 8}}},
    {"StepOverTheGateCallFromABreakpoint", "gate_call", "gate_call+5", From::AtBreakpoint, {{Ask::StepOver}},
     {Stops, StepOff, ApiOff, R::Step, "gate_back"}, 1, {{EBX, 8}}},
    {"StepOverTheGateCallInStepMode", "gate_call", "gate_call+5", From::Stepping, {{Ask::StepOver}},
     {Stops, StepOff, ApiOff, R::Step, "gate_back"}, 1, {{EBX, 8}}},
};

INSTANTIATE_TEST_SUITE_P(Requests, RunControlTable, ::testing::ValuesIn(Rows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// Once wrong: a pause while the signal handler runs. The signal_pause guest's timer signal
// enters a handler whose loop spans several ticks; the run is paused inside it, the row's
// requests run, and then the run goes on: the handler ends and returns to the interrupted
// main loop with its registers and stack.

enum class Region { Handler, Main };

struct HandlerRow {
  const char* name;
  std::vector<Go> goes;
  bool running;
  bool step;
  PauseReason reason;
  Region region;
  int counted = -1;
};

void PrintTo(const HandlerRow& row, std::ostream* os) { *os << row.name; }

constexpr uint32_t HandlerRounds = 12000;
constexpr uint32_t EntriesAt = 0, RoundsAt = 4;  // the guest's variables
constexpr uint32_t MainMark = 0x12345678;        // EDI of the main loop

class PauseInSignalHandler : public ::testing::TestWithParam<HandlerRow> {
 protected:
  PauseInSignalHandler() : d_("signal_pause") {}

  bool InHandler() { return Between("handler", "handler_end"); }
  bool InMain() { return Between("count", "handler"); }
  bool Between(const char* from, const char* to) {
    const uint32_t eip = d_.p().cpu.EIP;
    return eip >= d_.At(from) && eip < d_.At(to);
  }
  uint32_t Rounds() { return DataDword(d_.p(), RoundsAt); }

  Driver d_;
};

TEST_P(PauseInSignalHandler, HandlerReturnsProperly) {
  const HandlerRow& row = GetParam();
  Player& p = d_.p();
  d_.Ticks(1);
  ASSERT_TRUE(InMain()) << Where(p);
  const int32_t esp = p.cpu.Regs[ESP];
  for (int i = 0; i < 40 && !InHandler(); ++i) d_.Ticks(1);
  ASSERT_TRUE(InHandler()) << "the timer's signal enters the handler; EIP stands at " << Where(p);
  ASSERT_LT(Rounds(), HandlerRounds) << "the handler is still counting";

  d_.Click(TEmu, false);
  const uint32_t rounds = Rounds();
  const uint32_t eip = p.cpu.EIP;
  d_.Ticks(3);
  EXPECT_EQ(Rounds(), rounds) << "nothing runs while paused";
  EXPECT_EQ(p.cpu.EIP, eip);
  EXPECT_EQ(p.run.Reason(), PauseReason::Toggle);

  const int32_t before = p.cpu.InstrCount;
  d_.Requests(row.goes);
  ASSERT_FALSE(p.Ended()) << p.EndReason();
  EXPECT_EQ(p.run.Running(), row.running);
  EXPECT_EQ(p.run.StepMode(), row.step);
  EXPECT_STREQ(PauseReasonName(p.run.Reason()), PauseReasonName(row.reason));
  EXPECT_EQ(p.con.Check1[TEmu], row.running);
  EXPECT_EQ(p.con.Check1[TStep], row.step);
  EXPECT_TRUE(row.region == Region::Handler ? InHandler() : InMain()) << "EIP stands at " << Where(p);
  if (row.counted >= 0) {
    EXPECT_EQ(p.cpu.InstrCount - before, row.counted) << "instructions counted";
  }

  // The run goes on to the end of the handler.
  p.dbg.Clear();
  if (p.run.StepMode()) d_.Click(TStep, false);
  if (!p.run.Running()) d_.Click(TEmu, true);
  for (int i = 0; i < 20 && !(InMain() && Rounds() == HandlerRounds); ++i) d_.Ticks(1);
  EXPECT_TRUE(InMain()) << "EIP stands at " << Where(p);
  EXPECT_EQ(Rounds(), HandlerRounds);
  EXPECT_EQ(DataDword(p, EntriesAt), 1u) << "the handler was entered once";
  EXPECT_EQ(static_cast<uint32_t>(p.cpu.Regs[EDI]), MainMark) << "the frame restored the main loop's registers";
  EXPECT_EQ(p.cpu.Regs[ESP], esp) << "the frame is gone from the stack";
  EXPECT_EQ(p.svc.HandlerCredit, -1) << "credit for the next signal";
  EXPECT_EQ(p.svc.SignalBuffer.Pending, 0);
  EXPECT_TRUE(p.run.Running());
  EXPECT_EQ(p.run.Reason(), PauseReason::None);
}

const HandlerRow HandlerRows[] = {
    {"ContinueFinishesTheHandler", {{.ask = Ask::EmuOn, .ticks = 10}}, Runs, StepOff, R::None, Region::Main},
    {"StepInstructionInsideTheHandler", {{Ask::StepInstruction}}, Stops, StepOff, R::Step, Region::Handler, 1},
    {"StepModeInsideTheHandler", {{.ask = Ask::StepOn, .ticks = 0}, {Ask::EmuOn}, {Ask::EmuOn}}, Stops, StepOn,
     R::Step, Region::Handler, 2},
    {"StepOverTheReturnFromTheHandler",
     {{.ask = Ask::RunTo, .where = "handler_return+5", .ticks = 10}, {Ask::StepOver}}, Stops, StepOff, R::Step,
     Region::Main},
    {"RunToTheInterruptedLoop", {{.ask = Ask::RunTo, .where = "count", .ticks = 10}}, Stops, StepOff,
     R::Breakpoint, Region::Main},
    {"StopAtATickInsideTheHandler", {{.ask = Ask::Continue, .ticks = 0}, {.ask = Ask::StopAtTick, .ahead = 1}},
     Stops, StepOff, R::Tick, Region::Handler, 0},
};

INSTANTIATE_TEST_SUITE_P(Requests, PauseInSignalHandler, ::testing::ValuesIn(HandlerRows),
                         [](const ::testing::TestParamInfo<HandlerRow>& info) { return std::string(info.param.name); });

// The end of the program is the last reason: the console closed while the guest runs, and
// while it is paused at a breakpoint. The toggles keep their state (zavik-run's --state
// shows them as they were).
TEST(RunControlEnd, TheEndIsTheLastReasonAndLeavesTheTogglesAsTheyWere) {
  for (const bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "paused" : "running");
    Driver d("run_control");
    d.Ticks(1);
    if (paused) d.Click(TEmu, false);
    ApplyInput(d.p(), {.kind = InputKind::CloseConsole});
    ASSERT_TRUE(d.p().Ended());
    EXPECT_EQ(d.p().run.Reason(), PauseReason::End);
    EXPECT_EQ(d.p().con.Check1[TEmu], !paused);
  }
}

}  // namespace
}  // namespace zavik::test
