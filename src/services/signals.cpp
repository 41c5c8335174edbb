/*
 * Carries events to the application through a buffer in its own memory. PostEvent turns a host
 * event into a value by way of the definition table, SendSignal stores it and counts it in
 * Pending, and SignalDeliveryStep saves the registers and enters the handler. The handler answers
 * with SignalAck, which takes consumed doublewords off Pending and may start a wait; WaitCheck
 * ends that wait and ResumeStep continues the interrupted parameter list. SignalBufferInit has to
 * run before definitions are made, since it empties their table.
 */
#include "services/signals.h"

#include <cstdint>

#include "console/console.h"
#include "console/format.h"
#include "console/system.h"
#include "core/bus.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "core/memory.h"
#include "services/commands.h"
#include "services/dispatch.h"
#include "services/state.h"

namespace zavik {

namespace {

// The interval of the execution tick in milliseconds; a timed wait counts down a fifth of
// it per tick.
constexpr int TickIntervalMs = 20;

// Guest arithmetic: wraps modulo 2^32.
int32_t Add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t Sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Fewer than four doublewords left between WritePos and the end of the buffer.
bool NearlyFull(const SignalBufferState& b) {
  // Four doublewords hold the longest event, a mouse position (value, x, y), and the end mark.
  // With Size 64, WritePos 48 still leaves four; at 52 three are left and the writer rewinds.
  return (static_cast<int64_t>(b.Size) - b.WritePos) / 4 < 4;
}

void LogRewind(System& p) {
  if (p.con.Check1[TSignal]) p.con.Log.Prepend("SendSignal: rewind");
}

// The key codes of the arrows after translation: a definition over them switches the
// "arrow" toggle on.
bool IsArrowCode(int64_t code) { return code >= 0xAC && code <= 0xAF; }

// The mouse code prefix of the definitions, in place.
uint32_t MousePrefix(const System& p) { return p.svc.MouseCodePrefix * 4096; }

// The first entry of SignalDefTable for this group whose range holds the code.
const SignalDefEntry* FindDefinition(const System& p, uint32_t group, uint32_t code) {
  // An entry of kind 0 ends the table, so whatever lies behind it is ignored.
  for (const SignalDefEntry& e : p.svc.SignalDefTable) {
    if (e.kind == 0) break;
    const int64_t first = static_cast<int32_t>(e.first);
    const int64_t value = static_cast<int32_t>(code);
    // Both ends belong to the range: first 0xAC with span 3 covers the four codes 0xAC to 0xAF.
    // Codes compare as signed values.
    if (e.kind == group && first <= value && value <= first + static_cast<int32_t>(e.span)) return &e;
  }
  return nullptr;
}

// Keys and mouse events count only while the machine runs. Mouse positions are also dropped once
// more than four doublewords wait, so a stream of moves cannot fill the buffer ahead of other
// events.
bool GroupAccepts(const System& p, uint32_t eventClass, uint32_t group) {
  if (group == ClassKey) return p.cpu.run.running;
  if (group == ClassMouseButton) {
    if (!p.cpu.run.running) return false;
    if (eventClass == ClassMousePosition && p.svc.SignalBuffer.Pending > 4) return false;
  }
  return true;
}

// The order is a contract with RestoreSignalFrame, which pops the same values in reverse; change
// both together.
void PushFrame(System& p) {
  Machine& m = p.cpu;
  Push32(p.cpu, m.EFLAGS);
  Push32(p.cpu, static_cast<uint32_t>(m.SegRegs[CS]));
  Push32(p.cpu, m.EIP);
  for (int r : {EAX, ECX, EDX, EBX}) Push32(p.cpu, static_cast<uint32_t>(m.Regs[r]));
  // ESP as it is after its own push's decrement.
  Push32(p.cpu, static_cast<uint32_t>(m.Regs[ESP]) - 4);
  for (int r : {EBP, ESI, EDI}) Push32(p.cpu, static_cast<uint32_t>(m.Regs[r]));
  for (int s : {GS, FS, DS, ES}) Push32(p.cpu, static_cast<uint32_t>(m.SegRegs[s]));
}

}  // namespace

// The end mark goes after the value but is not counted in Pending, and the next signal overwrites
// it. At WritePos 8 the value lands at Base + 8 and the mark at Base + 12.
void SendSignal(System& p, uint32_t value) {
  SignalBufferState& b = p.svc.SignalBuffer;
  WriteDword(p.cpu, p.cpu.SegRegs[DS], Add(b.Base, b.WritePos), value);
  b.Pending = Add(b.Pending, 1);
  b.WritePos = Add(b.WritePos, 4);
  if (p.con.Check1[TSignal]) p.con.Log.Prepend("SendSignal:" + Hex(value, 8));
  WriteDword(p.cpu, p.cpu.SegRegs[DS], Add(b.Base, b.WritePos), b.EndMark);
}

// For values that need no definition, such as the outcome of a file command. Unlike PostEvent it
// never drops the value.
void QueueSignal(System& p, uint32_t value) {
  SignalBufferState& b = p.svc.SignalBuffer;
  if (NearlyFull(b)) {
    // The rewind code and the number after it are ordinary doublewords and add two to Pending, so
    // the application has to acknowledge them too.
    SendSignal(p, b.RewindCode);
    SendSignal(p, 2);
    LogRewind(p);
    b.WritePos = 0;
  }
  SendSignal(p, value);
}

void PostEvent(System& p, uint32_t eventClass, uint32_t code) {
  SignalBufferState& b = p.svc.SignalBuffer;
  // Drops the event when the buffer is nearly used up by unread doublewords: with Size 64 that is
  // from 12 pending on, as 12 * 4 reaches 48.
  if (static_cast<int64_t>(b.Pending) * 4 >= static_cast<int64_t>(b.Size) - 16) return;
  const uint32_t group = eventClass & ~0xFu;
  if (!GroupAccepts(p, eventClass, group)) return;
  const SignalDefEntry* def = FindDefinition(p, group, code);
  if (!def) return;
  // Keeps the code's distance from the start of its range: base 0x100, first 0x20 and code 0x25
  // give 0x105.
  const uint32_t value = def->base + code - def->first;
  if (NearlyFull(b)) {
    SendSignal(p, b.RewindCode);
    SendSignal(p, 3);
    SendSignal(p, b.EndMark);
    LogRewind(p);
    b.WritePos = 0;
  }
  SendSignal(p, value);
  if (eventClass == ClassMousePosition) {
    SendSignal(p, static_cast<uint32_t>(p.svc.lastX));
    SendSignal(p, static_cast<uint32_t>(p.svc.lastY));
  }
}

Next SignalBufferInit(System& p) {
  SignalBufferState& b = p.svc.SignalBuffer;
  b.Size = static_cast<int32_t>(ReadParam(p));
  b.Base = static_cast<int32_t>(ReadParam(p));
  b.EndMark = ReadParam(p);
  b.RewindCode = ReadParam(p);
  b.WritePos = 0;
  b.Pending = 0;
  WriteDword(p.cpu, p.cpu.SegRegs[DS], b.Base, b.EndMark);
  p.svc.SignalDefTable[0].kind = 0;
  return Next::Continue;
}

// Puts a definition in the first free slot and marks the next one as the new end of the table.
// When no slot is free the definition is dropped without a message.
Next SignalDefine(System& p) {
  SignalDefEntry e;
  e.span = ReadParam(p);
  e.kind = ReadParam(p);
  e.first = ReadParam(p);
  e.aux = ReadParam(p);
  const uint32_t extra = ReadParam(p);
  e.base = ReadParam(p);
  // A nonzero value here announces one more parameter, which has to be read to keep the list in
  // step.
  if (extra != 0) ReadParam(p);
  // Keeps bits 12 to 15 of the first code; MousePrefix puts them back, so 0x5000 is stored as 5
  // and returns as 0x5000.
  if (e.kind == ClassMouseButton) p.svc.MouseCodePrefix = (e.first >> 12) & 15;
  else if (e.kind != ClassKey && e.kind != ClassTimer && e.kind != 0) MessageBox(p, "0x" + HexPlain(e.kind));
  auto& table = p.svc.SignalDefTable;
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i].kind != 0) continue;
    table[i] = e;
    const int64_t first = static_cast<int32_t>(e.first);
    if (e.kind == ClassKey && (IsArrowCode(first) || IsArrowCode(first + static_cast<int32_t>(e.span))))
      p.con.Set(TArrow, true);
    if (i + 1 < table.size()) {
      table[i + 1].kind = 0;
      table[i + 1].first = 0;
    }
    break;
  }
  return Next::Continue;
}

// Clearing the first entry is enough, because searches stop at kind 0.
void ClearSignalDefinitions(System& p) {
  p.svc.SignalDefTable[0].kind = 0;
  p.svc.SignalDefTable[0].first = 0;
}

void PostMousePosition(System& p, int32_t x, int32_t y) {
  // Stored before the post, which sends these fields after the signal value; they stay current
  // even when the event is dropped.
  p.svc.lastX = x;
  p.svc.lastY = y;
  PostEvent(p, ClassMousePosition, MousePrefix(p) + MousePositionCode);
}

void PostMouseButton(System& p, uint32_t code) { PostEvent(p, ClassMouseButton, MousePrefix(p) + code); }

bool MouseMovesSignalled(const System& p) { return p.svc.MouseCodePrefix != 0; }

MousePosition LastMousePosition(const System& p) { return {p.svc.lastX, p.svc.lastY}; }

Next SignalHandlerSet(System& p) {
  p.svc.HandlerEip = ReadParam(p);
  p.svc.HandlerCs = ReadParam(p);
  return Next::Continue;
}

// The handler's answer: it reports how many doublewords it consumed, adjusts the credit for
// further deliveries and chooses whether to wait, return or go on. A wait ends the dispatch in the
// middle of the list, and ResumeStep picks it up there.
Next SignalAck(System& p) {
  Services& s = p.svc;
  const uint32_t options = ReadParam(p);
  const auto consumed = static_cast<int32_t>(ReadParam(p));
  const auto credit = static_cast<int32_t>(ReadParam(p));
  // Delivery needs a negative credit. From 0, a credit of 1 gives -1 and allows one entry to the
  // handler, which brings it back to 0.
  s.HandlerCredit = Sub(s.HandlerCredit, credit);
  if (options & 0x08) s.WaitCount = 0;
  if (options & 0x04) {
    const uint32_t low = ReadParam(p);
    auto middle = static_cast<int32_t>(ReadParam(p));
    const auto high = static_cast<int32_t>(ReadParam(p));
    if (high > 0) middle = 4095;
    // With this cap t is at most 2097151, and t * 1000 still fits in a signed 32-bit value.
    if (middle > 4095) middle = 4095;
    // t counts 1/512 seconds; the wait counts it as 1/1024 (the guest's own arithmetic,
    // wrapping in 32 bits).
    const uint32_t t = static_cast<uint32_t>(middle) * 512u + (low >> 23);
    // With middle 1 and low 0x80000000, t is 512 + 256 = 768 and 750 is added.
    s.WaitCount += static_cast<int32_t>(t * 1000u) / 1024;
  }
  if (static_cast<int64_t>(s.SignalBuffer.Pending) - consumed < 0) {
    LogWithRegisters(p, "Signal error: Buffer under run.");
    p.cpu.RequestStop(StopCause::Fault);
    return Next::EndDispatch;
  }
  s.SignalBuffer.Pending = Sub(s.SignalBuffer.Pending, consumed);
  s.WaitMode = static_cast<int>(options & 3u);
  if (s.WaitMode != 0) {
    s.ResumePending = true;
    return Next::EndDispatch;
  }
  if (options & 0x80) s.ReturnPending = true;
  return Next::Continue;
}

// Enters the handler only when a signal is waiting and the credit is negative. The frame is pushed
// before EIP and CS change, so that it holds the interrupted position.
void SignalDeliveryStep(System& p) {
  Services& s = p.svc;
  if (s.SignalBuffer.Pending < 1 || s.HandlerCredit >= 0) return;
  s.HandlerCredit += 1;
  PushFrame(p);
  p.cpu.EIP = s.HandlerEip;
  p.cpu.SegRegs[CS] = static_cast<int32_t>(s.HandlerCs);
}

// Returns true while the wait lasts. Mode 3 ends by time or by a signal and mode 1 by a signal
// alone; each call takes 4 off the count, so 750 lasts 188 calls.
bool WaitCheck(System& p) {
  Services& s = p.svc;
  if (s.WaitMode == 0) return false;
  if (s.WaitMode == 3 && s.WaitCount > 0) {
    s.WaitCount -= TickIntervalMs / 5;
    if (s.WaitCount <= 0) s.WaitMode = 0;
  }
  if ((s.WaitMode & 1) && s.SignalBuffer.Pending >= 1) s.WaitMode = 0;
  return s.WaitMode != 0;
}

void ResumeStep(System& p) {
  if (!p.svc.ResumePending) return;
  // Cleared before the list goes on, so that a new wait in the rest of the list keeps
  // its own resumption.
  p.svc.ResumePending = false;
  ApiDispatch(p, 0xC7);
}

// Undoes PushFrame, last value first, and so resumes the code the handler interrupted.
void RestoreSignalFrame(System& p) {
  Machine& m = p.cpu;
  for (int s : {ES, DS, FS, GS}) m.SegRegs[s] = static_cast<int32_t>(Pop32(p.cpu));
  for (int r : {EDI, ESI, EBP}) m.Regs[r] = static_cast<int32_t>(Pop32(p.cpu));
  Pop32(p.cpu);  // the saved ESP is not loaded back
  for (int r : {EBX, EDX, ECX, EAX}) m.Regs[r] = static_cast<int32_t>(Pop32(p.cpu));
  m.EIP = Pop32(p.cpu);
  m.SegRegs[CS] = static_cast<int32_t>(Pop32(p.cpu));
  m.EFLAGS = Pop32(p.cpu);
  p.svc.ReturnPending = false;
}

}  // namespace zavik
