/*
 * Builds the code and symbol texts of a trace line through two tables indexed by the address
 * modulo 8192. A hit is checked against what its text was made from (code bytes and profile, or
 * the symbol), so nobody has to clear the tables. A miss rewrites the slot's string in place,
 * which also changes the text behind a reference returned earlier.
 */
#include "host/headless/trace_columns.h"

#include <cstring>
#include <span>

#include "console/system.h"
#include "core/cpu.h"
#include "core/disasm.h"
#include "debugger/breakpoints.h"

namespace zavik {

namespace {

void AppendPadded(std::string& out, const std::string& s, size_t width) {
  out += s;
  if (s.size() < width) out.append(width - s.size(), ' ');
}

std::span<const uint8_t> CodeOf(const System& p) { return {p.cpu.CodeMemory.data(), p.cpu.CodeMemory.size}; }

// The bytes and the disassembly of the instruction at `eip`: "E9 17 00 00 00" padded to
// 21, a space, "jmp 0x1c".
void AppendCode(std::string& out, const Disassembly& d) {
  AppendPadded(out, d.BytesText(), 21);
  out += ' ';
  out += d.text;
}

}  // namespace

const std::string& TraceColumns::CodeText(const System& p, uint32_t eip) {
  const std::span<const uint8_t> code = CodeOf(p);
  // The size test comes first so that the unsigned subtraction cannot wrap. With 100 bytes of
  // code, address 84 leaves 16 and uses the table; 85 leaves 15, and comparing a whole window
  // would read past the end.
  if (eip >= code.size() || code.size() - eip < Window) {
    uncached_.clear();
    AppendCode(uncached_, Disassemble(code, eip, p.cpu.profile));
    return uncached_;
  }
  if (code_.empty()) code_.resize(Entries);
  Code& e = code_[eip % Entries];
  const uint8_t* const at = code.data() + eip;
  if (e.valid && e.eip == eip && e.profile == p.cpu.profile && std::memcmp(e.bytes.data(), at, Window) == 0)
    return e.text;
  const Disassembly d = Disassemble(code, eip, p.cpu.profile);
  e.text.clear();
  AppendCode(e.text, d);
  // A longer instruction may have been read past the window: it is worked out each time.
  e.valid = d.length < Window;
  e.eip = eip;
  e.profile = p.cpu.profile;
  std::memcpy(e.bytes.data(), at, Window);
  return e.text;
}

const std::string& TraceColumns::NameText(const System& p, uint32_t eip) {
  if (names_.empty()) names_.resize(Entries);
  Name& e = names_[eip % Entries];
  // Looked up even when the entry turns out to be good: the symbols may have changed since the
  // text was made.
  const Symbol* const s = p.dbg.symbols.Containing(eip);
  if (e.valid && e.eip == eip && e.named == (s != nullptr) &&
      (!s || (s->address == e.symbolAddress && s->name == e.symbolName)))
    return e.text;
  e.text.clear();
  AppendPadded(e.text, p.dbg.symbols.Describe(eip), 20);
  e.text += ' ';
  e.valid = true;
  e.eip = eip;
  e.named = s != nullptr;
  e.symbolAddress = s ? s->address : 0;
  e.symbolName = s ? s->name : std::string();
  return e.text;
}

}  // namespace zavik
