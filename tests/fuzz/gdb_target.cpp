// Fuzz target: bytes from a gdb client, fed to the remote stub of a started player in
// pieces as a socket would hand them over. Each resume the bytes ask for runs one tick.
//
// Beside the sanitizers it checks what the client relies on: every byte the stub sends is
// an acknowledgement or a whole packet with a good checksum, and the player's memories
// keep their sizes whatever is written through them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "debugger/gdb_packet.h"
#include "debugger/gdb_stub.h"
#include "debugger/gdb_target.h"
#include "fuzz_kit.h"

namespace {

void Require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
  }
}

struct Control final : zavik::gdb::Control {
  bool Monitor(std::string_view command, std::string& output) override {
    output.assign(command.substr(0, 64));
    return !command.empty() && command[0] == 'x';
  }
  bool Reversible() const override { return true; }
};

constexpr int MaxResumes = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zavik::fuzz;
  namespace gdb = zavik::gdb;
  ScratchFolder();
  FuzzHost host;
  zavik::Player p(host, ProgramPath(), BuildFile("examples/hello.bin"));
  host.Timed("the start", [&] { p.Start(); });
  if (p.Ended()) return 0;
  const uint32_t codeSize = p.cpu.CodeMemory.size, dataSize = p.cpu.DataMemory.size;

  Control control;
  gdb::Target target(p, control);
  std::string sent;
  gdb::Stub stub(target, [&sent](std::string_view b) { sent += b; });
  InputReader in(data, size);
  int resumes = 0;
  while (!in.AtEnd() && !p.Ended()) {
    // The first byte of each piece is its length.
    stub.Feed(in.Take(in.U8() + 1u));
    for (gdb::Resume r = stub.TakeResume(); r != gdb::Resume::None; r = stub.TakeResume()) {
      if (r == gdb::Resume::Kill || ++resumes > MaxResumes) break;
      if (r == gdb::Resume::Step) p.run.StepInstruction();
      else p.run.Continue();
      Tick(p, host);
      stub.SendStop(gdb::Stop::Signalled(5));
    }
    if (stub.TakeInterrupt()) p.run.Pause();
  }
  // What was sent reads back as acknowledgements and good packets only.
  std::vector<gdb::WireEvent> events;
  gdb::PacketReader reader;
  reader.Feed(sent, events);
  for (const gdb::WireEvent& e : events)
    Require(e.kind == gdb::WireKind::Ack || e.kind == gdb::WireKind::Nak || e.kind == gdb::WireKind::Packet,
            "the stub sends acknowledgements and good packets only");
  Require(p.Ended() || (p.cpu.CodeMemory.size == codeSize && p.cpu.DataMemory.size == dataSize),
          "the memories keep their sizes");
  target.ForgetBreakpoints();
  Finish(p);
  return 0;
}
