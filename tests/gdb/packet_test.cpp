// The stub's framing and commands in-process: a player on a real image, packets fed as
// bytes the way the socket would hand them over, replies read back as bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cpu.h"
#include "debugger/gdb_packet.h"
#include "debugger/gdb_stub.h"
#include "debugger/gdb_target.h"
#include "support/testkit.h"

namespace zavik::test {
namespace {

struct NoControl final : gdb::Control {
  bool Monitor(std::string_view command, std::string& output) override {
    if (command != "ticks") return false;
    output = "ticks 0\n";
    return true;
  }
  bool Reversible() const override { return false; }
};

// A stub on a started player of a legacy image (code and data apart), its replies collected.
struct StubRig {
  StubRig() : rig(TempFile("legacy.bin", ImageWithCode("\x90\xEB\xFE"))), target(rig.p(), control),
              stub(target, [this](std::string_view b) { sent += b; }) {}
  Rig rig;
  NoControl control;
  gdb::Target target;
  std::string sent;
  gdb::Stub stub;
  // Sends one packet; returns what came back (the "+" and the framed reply).
  std::string Ask(std::string_view payload) {
    sent.clear();
    stub.Feed(gdb::Frame(payload));
    return sent;
  }
  // The reply's payload of a single answered packet.
  std::string Payload(std::string_view payload) {
    const std::string r = Ask(payload);
    const size_t hash = r.rfind('#');
    if (r.size() < 2 || r.substr(0, 2) != "+$" || hash == std::string::npos) return "<none: " + r + ">";
    std::string body;
    std::string why;
    EXPECT_TRUE(gdb::DecodeBody(r.substr(2, hash - 2), body, why)) << why;
    return body;
  }
};

TEST(GdbPacket, FramesEscapesAndChecksums) {
  EXPECT_EQ(gdb::Frame("OK"), "$OK#9a");
  EXPECT_EQ(gdb::Frame(""), "$#00");
  // "#", "$", "}" and "*" are escaped, and the checksum is over the escaped bytes.
  EXPECT_EQ(gdb::Frame("a#b"), "$a}\x03" "b#" + std::string("43"));
  std::vector<gdb::WireEvent> events;
  gdb::PacketReader reader;
  reader.Feed(gdb::Frame("x}$#*y"), events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, gdb::WireKind::Packet);
  EXPECT_EQ(events[0].payload, "x}$#*y");
}

TEST(GdbPacket, RunLengthRepeatsExpand) {
  std::string body;
  std::string why;
  // "0* " is "0" and 32 - 29 = 3 more.
  ASSERT_TRUE(gdb::DecodeBody("0* ", body, why));
  EXPECT_EQ(body, "0000");
}

// Bytes that are not a good packet: each is answered "-" (or skipped) and changes nothing,
// and the good packet after it is still read.
struct Hostile {
  const char* name;
  std::string bytes;
  int rejected;  // packets the reader refuses
};

void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

class GdbHostile : public ::testing::TestWithParam<Hostile> {};

TEST_P(GdbHostile, IsRefusedAndTheNextPacketIsRead) {
  StubRig r;
  const uint32_t eip = r.rig.p().cpu.EIP;
  const std::vector<uint8_t> code(r.rig.p().cpu.CodeMemory.bytes);
  r.sent.clear();
  r.stub.Feed(GetParam().bytes);
  EXPECT_EQ(r.stub.Rejected(), GetParam().rejected);
  EXPECT_EQ(r.stub.TakeResume(), gdb::Resume::None);
  EXPECT_EQ(r.rig.p().cpu.EIP, eip);
  EXPECT_EQ(r.rig.p().cpu.CodeMemory.bytes, code);
  EXPECT_EQ(r.Payload("qC"), "QC1");
}

// A body framed as it stands, escapes and all, with its right checksum.
std::string Raw(const std::string& body) {
  unsigned sum = 0;
  for (const char c : body) sum = (sum + static_cast<unsigned char>(c)) & 0xff;
  char digits[3];
  std::snprintf(digits, sizeof digits, "%02x", sum);
  return "$" + body + "#" + digits;
}

std::string RunLengthBomb() {
  std::string s = "0";
  for (int i = 0; i < 400; ++i) s += "*~";
  return Raw(s);
}

const std::string Overlong = "$" + std::string(2 * gdb::MaxPayload + 10, 'm') + "#00";

INSTANTIATE_TEST_SUITE_P(
    Table, GdbHostile,
    ::testing::Values(Hostile{"BadChecksum", "$g#00", 1}, Hostile{"ChecksumNotHex", "$g#zz", 1},
                      Hostile{"EscapeAtTheEnd", Raw("m0,4}"), 1}, Hostile{"RepeatWithNothingBefore", Raw("*#"), 1},
                      Hostile{"RepeatCountOutOfRange", Raw(std::string("0*\x01")), 1},
                      Hostile{"StartInsideAPacket", "$m0" + Raw("H"), 1},
                      Hostile{"Overlong", Overlong, 1}, Hostile{"LineNoise", "hello\r\n\xff", 0},
                      Hostile{"RunLengthBomb", RunLengthBomb(), 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Well-formed packets with bad arguments: an error reply, nothing changed.
struct BadArgs {
  const char* name;
  const char* packet;
  const char* reply;
};

void PrintTo(const BadArgs& b, std::ostream* os) { *os << b.name; }

class GdbBadArguments : public ::testing::TestWithParam<BadArgs> {};

TEST_P(GdbBadArguments, AreAnsweredWithAnError) {
  StubRig r;
  const uint32_t eip = r.rig.p().cpu.EIP;
  EXPECT_EQ(r.Payload(GetParam().packet), GetParam().reply);
  EXPECT_EQ(r.rig.p().cpu.EIP, eip);
  EXPECT_TRUE(r.rig.p().dbg.List().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, GdbBadArguments,
    ::testing::Values(BadArgs{"ReadNoComma", "m100", "E01"}, BadArgs{"ReadNotHex", "mzz,4", "E01"},
                      BadArgs{"ReadUnmapped", "m3fffff00,4", "E14"}, BadArgs{"ReadPastData", "m4fffffff,4", "E14"},
                      BadArgs{"WriteOddHex", "M0,2:abc", "E01"}, BadArgs{"WriteLengthMismatch", "M0,4:00", "E01"},
                      BadArgs{"WriteUnmapped", "M3ffffff0,1:00", "E14"}, BadArgs{"RegisterPastTheEnd", "p20", "E01"},
                      BadArgs{"RegisterWrongSize", "P8=00", "E01"}, BadArgs{"RegisterNotHex", "Pq=00000000", "E01"},
                      BadArgs{"BreakpointInData", "Z0,40000000,1", "E0e"},
                      BadArgs{"WatchInCode", "Z2,0,4", "E0e"}, BadArgs{"WatchTooLong", "Z2,40000000,100000", "E16"},
                      BadArgs{"UnknownBreakpointType", "Z5,40000000,4", ""},
                      BadArgs{"AddressTooLong", "m11112222333344445,4", "E01"},
                      BadArgs{"UnknownPacket", "!", ""}, BadArgs{"ReverseWithoutHistory", "bs", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GdbTarget, RegistersAreTheI386CoreWithZeroX87) {
  StubRig r;
  Cpu& m = r.rig.p().cpu;
  m.Regs[EAX] = 0x11223344;
  m.EIP = 0x1234;
  const std::string g = r.Payload("g");
  // 16 registers of 4 bytes, 8 of 10, 8 of 4.
  ASSERT_EQ(g.size(), 2u * (16 * 4 + 8 * 10 + 8 * 4));
  EXPECT_EQ(g.substr(0, 8), "44332211");
  EXPECT_EQ(g.substr(8 * 8, 8), "34120000");
  EXPECT_EQ(g.substr(16 * 8), std::string(2 * (80 + 32), '0'));
  // The selectors in gdb's order: cs ss ds es fs gs.
  EXPECT_EQ(r.Payload("pa"), gdb::LittleEndianHex(static_cast<uint32_t>(m.SegRegs[CS])));
  EXPECT_EQ(r.Payload("pd"), gdb::LittleEndianHex(static_cast<uint32_t>(m.SegRegs[ES])));
  EXPECT_EQ(r.Payload("P0=efbeadde"), "OK");
  EXPECT_EQ(static_cast<uint32_t>(m.Regs[EAX]), 0xdeadbeefu);
  // G writes all of them back.
  std::string all = r.Payload("g");
  all.replace(8, 8, "78563412");
  EXPECT_EQ(r.Payload("G" + all), "OK");
  EXPECT_EQ(static_cast<uint32_t>(m.Regs[ECX]), 0x12345678u);
}

TEST(GdbTarget, MemoryOfTheTwoLegacyRanges) {
  StubRig r;
  Cpu& m = r.rig.p().cpu;
  // Code from 0: the image's header signature at 8.
  EXPECT_EQ(r.Payload("m8,4"), gdb::ToHex("KEME"));
  // Data from 0x40000000.
  ASSERT_EQ(r.Payload("M40000010,4:01020304"), "OK");
  EXPECT_EQ(m.DataMemory.data()[0x10], 1);
  EXPECT_EQ(m.DataMemory.data()[0x13], 4);
  EXPECT_EQ(r.Payload("m40000010,4"), "01020304");
  // Binary writes carry escaped bytes.
  ASSERT_EQ(r.Payload(std::string("X40000020,2:") + '#' + '}'), "OK");
  EXPECT_EQ(m.DataMemory.data()[0x20], '#');
  EXPECT_EQ(m.DataMemory.data()[0x21], '}');
  // A read that runs off the end of data memory stops there.
  const uint32_t last = 0x40000000u + m.DataMemory.size - 2;
  char args[32];
  std::snprintf(args, sizeof args, "m%x,10", last);
  EXPECT_EQ(r.Payload(args).size(), 4u);
}

TEST(GdbTarget, BreakpointsAreThePlayersOwn) {
  StubRig r;
  Breakpoints& dbg = r.rig.p().dbg;
  EXPECT_EQ(r.Payload("Z0,18,1"), "OK");
  EXPECT_EQ(r.Payload("Z2,40000004,4"), "OK");
  ASSERT_EQ(dbg.List().size(), 2u);
  EXPECT_EQ(dbg.List()[0].kind, BreakKind::Code);
  EXPECT_EQ(dbg.List()[0].address, 0x18u);
  EXPECT_EQ(dbg.List()[1].kind, BreakKind::Watch);
  EXPECT_EQ(dbg.List()[1].address, 4u);
  EXPECT_EQ(dbg.List()[1].length, 4u);
  EXPECT_EQ(r.target.WatchAddress(dbg.List()[1].id, 6), 0x40000006u);
  EXPECT_EQ(r.Payload("z0,18,1"), "OK");
  EXPECT_EQ(r.Payload("z0,18,1"), "OK");  // again: nothing left to remove
  ASSERT_EQ(dbg.List().size(), 1u);
  // A detach takes gdb's breakpoints with it.
  EXPECT_EQ(r.Payload("D"), "OK");
  EXPECT_EQ(r.stub.TakeResume(), gdb::Resume::Detach);
  EXPECT_TRUE(dbg.List().empty());
}

TEST(GdbTarget, ResumesAndStopReplies) {
  StubRig r;
  struct Case {
    const char* packet;
    gdb::Resume resume;
  };
  for (const Case c : {Case{"c", gdb::Resume::Continue}, Case{"s", gdb::Resume::Step},
                       Case{"vCont;c", gdb::Resume::Continue}, Case{"vCont;s:1;c", gdb::Resume::Step},
                       Case{"vCont;c:1", gdb::Resume::Continue}, Case{"k", gdb::Resume::Kill}}) {
    EXPECT_EQ(r.Ask(c.packet), "+") << c.packet;  // nothing but the ack until it stops
    EXPECT_EQ(r.stub.TakeResume(), c.resume) << c.packet;
  }
  r.sent.clear();
  r.stub.Feed("\x03");
  EXPECT_TRUE(r.stub.TakeInterrupt());
  r.stub.SendStop(gdb::Stop::WatchAt(0x40000004));
  EXPECT_EQ(r.sent, gdb::Frame("T05thread:1;watch:40000004;"));
  EXPECT_EQ(r.Payload("?"), "T05thread:1;watch:40000004;");
  r.sent.clear();
  r.stub.SendStop(gdb::Stop::ExitedWith(0));
  EXPECT_EQ(r.sent, "$W00#b7");
}

TEST(GdbTarget, QueriesOfOneThreadAndTheTargetDescription) {
  StubRig r;
  const std::string supported = r.Payload("qSupported:multiprocess+;swbreak+");
  EXPECT_NE(supported.find("qXfer:features:read+"), std::string::npos);
  EXPECT_NE(supported.find("swbreak+"), std::string::npos);
  EXPECT_EQ(supported.find("ReverseStep+"), std::string::npos);  // this control has no past
  EXPECT_EQ(r.Payload("qfThreadInfo"), "m1");
  EXPECT_EQ(r.Payload("qsThreadInfo"), "l");
  EXPECT_EQ(r.Payload("qAttached"), "1");
  EXPECT_EQ(r.Payload("vCont?"), "vCont;c;C;s;S");
  // The description read in pieces is the whole of it.
  std::string xml;
  for (size_t offset = 0;;) {
    char args[64];
    std::snprintf(args, sizeof args, "qXfer:features:read:target.xml:%zx,100", offset);
    const std::string part = r.Payload(args);
    ASSERT_FALSE(part.empty());
    xml += part.substr(1);
    offset += part.size() - 1;
    if (part[0] == 'l') break;
    ASSERT_EQ(part[0], 'm');
  }
  EXPECT_EQ(xml, gdb::TargetXml());
  EXPECT_NE(xml.find("org.gnu.gdb.i386.core"), std::string::npos);
  EXPECT_NE(xml.find("\"fop\""), std::string::npos);
  // monitor: the control's answer, hex encoded; an unknown command says so.
  EXPECT_EQ(r.Payload("qRcmd," + gdb::ToHex("ticks")), gdb::ToHex("ticks 0\n"));
  std::vector<uint8_t> text;
  ASSERT_TRUE(gdb::FromHex(r.Payload("qRcmd," + gdb::ToHex("fly")), text));
  EXPECT_NE(std::string(text.begin(), text.end()).find("unknown monitor command"), std::string::npos);
  // No acknowledgements after QStartNoAckMode.
  EXPECT_EQ(r.Ask("QStartNoAckMode"), "+" + gdb::Frame("OK"));
  EXPECT_EQ(r.Ask("qC"), gdb::Frame("QC1"));
}

}  // namespace
}  // namespace zavik::test
