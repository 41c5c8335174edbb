// zavik-run's events files, parsed without running anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/input.h"
#include "display/keyboard.h"
#include "host/headless/runner_events.h"

namespace zavik {
namespace {

// A text that fails to parse is recorded as a failure with the parser's message and comes back as
// an empty list, so callers never dereference a failed result. EXPECT does not stop the test, so
// callers that index the list check its size first.
std::vector<ScriptEvent> Parse(const std::string& text) {
  Parsed<std::vector<ScriptEvent>> events = ParseEvents(text);
  EXPECT_TRUE(events) << events.Error();
  return events ? *events : std::vector<ScriptEvent>{};
}

// Takes a text that should hold exactly one event. With none, the caller gets a default
// ScriptEvent instead of reading past the end, and its own field checks still run after the
// failure noted here.
ScriptEvent One(const std::string& line) {
  const std::vector<ScriptEvent> events = Parse(line);
  EXPECT_EQ(events.size(), 1u) << line;
  return events.empty() ? ScriptEvent{} : events[0];
}

// Line numbers count from 1 and include the skipped lines: comment, empty line, blanks and
// indented comment are 1 to 4, so the events stand on 5 and 6. CRLF and LF endings are mixed, and
// an event may be indented.
TEST(ParseEvents, SkipsCommentsAndBlankLinesAndCountsEveryLine) {
  const std::vector<ScriptEvent> events = Parse("# a comment\r\n\r\n   \n\t# indented\n7 key a\r\n  9 key b\n");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].line, 5);
  EXPECT_EQ(events[0].tick, 7);
  EXPECT_EQ(events[1].line, 6);
  EXPECT_EQ(events[1].tick, 9);
}

TEST(ParseEvents, OrdersByTickKeepingTheFileOrderWithinATick) {
  const std::vector<ScriptEvent> events = Parse("5 key a\n2 key b\n5 key c\n0 key d\n");
  std::vector<int> lines;
  for (const ScriptEvent& e : events) lines.push_back(e.line);
  EXPECT_EQ(lines, (std::vector<int>{4, 2, 1, 3}));
}

// The largest tick and both coordinate limits must come through exact, without wrapping or
// clamping; the values one past them are refused in the table of bad lines below.
TEST(ParseEvents, TicksAndCoordinatesAtTheEdgesOfTheirRanges) {
  EXPECT_EQ(One("2147483647 toggle emu").tick, 2147483647);
  EXPECT_EQ(One("0x10 toggle emu").tick, 16);
  const ScriptEvent low = One("0 move -2147483648 2147483647");
  EXPECT_EQ(low.x, INT32_MIN);
  EXPECT_EQ(low.y, INT32_MAX);
}

TEST(ParseEvents, MouseEventsAndTheirButtons) {
  struct Case {
    const char* line;
    EventVerb verb;
    int x, y, buttons;
  };
  // A press, release or click without a button name means the left one, while a move carries no
  // button at all.
  const Case cases[] = {
      {"1 down 10 20", EventVerb::Down, 10, 20, ButtonLeft},
      {"1 up 10 20 right", EventVerb::Up, 10, 20, ButtonRight},
      {"1 click -3 4 middle", EventVerb::Click, -3, 4, ButtonMiddle},
      {"1 move 5 6", EventVerb::Move, 5, 6, 0},
  };
  for (const Case& c : cases) {
    const ScriptEvent e = One(c.line);
    EXPECT_EQ(e.verb, c.verb) << c.line;
    EXPECT_EQ(e.x, c.x) << c.line;
    EXPECT_EQ(e.y, c.y) << c.line;
    EXPECT_EQ(e.buttons, c.buttons) << c.line;
  }
}

// A key by name gives its virtual key and, when the key types one, the character.
TEST(ParseEvents, KeysByNameNumberAndCharacter) {
  struct Case {
    const char* name;
    int vk;
    // 0 where the key types no character, as for arrows and function keys.
    int typed;
  };
  // A single letter's case picks the character but not the key: a and A are both 0x41. Longer
  // names ignore case. A key given by number types its unshifted character, so 0x41 gives 'a'. The
  // function keys run on from 0x70, which puts F24 at 0x70 + 23 = 0x87.
  const Case cases[] = {
      {"a", 0x41, 'a'},      {"A", 0x41, 'A'},      {"7", 0x37, '7'},    {";", 0xBA, ';'},
      {"!", 0x31, '!'},      {"~", 0xC0, '~'},      {"enter", 13, 13},   {"Return", 13, 13},
      {"BACKSPACE", 8, 8},   {"tab", 9, 9},         {"esc", 27, 27},     {"space", 0x20, ' '},
      {"left", 0x25, 0},     {"pagedown", 0x22, 0}, {"ctrl", 0x11, 0},   {"f1", 0x70, 0},
      {"F24", 0x87, 0},      {"0x41", 0x41, 'a'},   {"0x0D", 13, 13},    {"0x25", 0x25, 0},
      {"0x60", 0x60, '0'},   {"0x6B", 0x6B, '+'},   {"0xBF", 0xBF, '/'}, {"0xff", 0xFF, 0},
  };
  for (const Case& c : cases) {
    const ScriptEvent e = One(std::string("3 key ") + c.name);
    EXPECT_EQ(e.verb, EventVerb::Key) << c.name;
    EXPECT_EQ(e.key.vk, c.vk) << c.name;
    EXPECT_EQ(e.key.typed, c.typed) << c.name;
  }
}

TEST(ParseEvents, TypeKeepsTheTextAsWrittenAndEncodesIt) {
  struct Case {
    const char* line;
    const char* text;
    std::vector<int16_t> codes;
    // -1 when the line names no window slot.
    int slot;
  };
  // One blank after the verb is the separator and trailing blanks are dropped, so a second leading
  // blank belongs to the text. A # inside the line starts no comment. A last word like @2 is taken
  // off as the slot, but an @ within a word stays text. The kana need CP932 codes: 0x82A0 does not
  // fit int16_t, hence the cast, which makes it -32096, while the half-width one is the single
  // byte 0xB1.
  const Case cases[] = {
      {"1 type hello", "hello", {'h', 'e', 'l', 'l', 'o'}, -1},
      {"1 type  two  spaces  ", " two  spaces", {' ', 't', 'w', 'o', ' ', ' ', 's', 'p', 'a', 'c', 'e', 's'}, -1},
      {"1 type a # b", "a # b", {'a', ' ', '#', ' ', 'b'}, -1},
      {"1 type at 3 @2", "at 3", {'a', 't', ' ', '3'}, 2},
      {"1 type mail@home", "mail@home", {'m', 'a', 'i', 'l', '@', 'h', 'o', 'm', 'e'}, -1},
      {"1 type あｱ", "あｱ", {static_cast<int16_t>(0x82A0), 0xB1}, -1},
  };
  for (const Case& c : cases) {
    const ScriptEvent e = One(c.line);
    EXPECT_EQ(e.verb, EventVerb::Type) << c.line;
    EXPECT_EQ(e.text, c.text) << c.line;
    EXPECT_EQ(e.codes, c.codes) << c.line;
    EXPECT_EQ(e.slot, c.slot) << c.line;
  }
}

// 0 and 15 are the ends of the slot range; @16 and @-1 are refused below. Without a slot the field
// is -1, which keeps it apart from slot 0.
TEST(ParseEvents, SlotsAndToggles) {
  EXPECT_EQ(One("1 key a @0").slot, 0);
  EXPECT_EQ(One("1 click 1 2 @15").slot, 15);
  EXPECT_EQ(One("1 toggle emu").toggle, 0);
  EXPECT_EQ(One("1 toggle emu").slot, -1);
}

TEST(ParseEvents, ABadLineIsNamedWithWhatIsWrong) {
  struct Case {
    const char* text;
    const char* error;
  };
  // The numbers sit just outside what is accepted: 2147483648 is one past the last tick,
  // 4294967296 would wrap to tick 0 in 32 bits, and the twenty nines do not fit 64 bits either. A
  // fraction is a malformed line or bad coordinates, not a range error. In "type @1" the slot is
  // taken off first, which leaves no text.
  const Case cases[] = {
      {"0 key\n", "events line 1: unknown key"},
      {"\n# c\n0 key a b\n", "events line 3: unknown key"},
      {"0 key f25\n", "events line 1: unknown key"},
      {"0 key 0x100\n", "events line 1: unknown key"},
      {"0 key 0x0\n", "events line 1: unknown key"},
      {"0 key é\n", "events line 1: unknown key"},
      {"3 jump 1 2\n", "events line 1: unknown verb jump"},
      {"key a\n", "events line 1: expected \"<tick> <verb> <args>\""},
      {"5\n", "events line 1: expected \"<tick> <verb> <args>\""},
      {"1.5 key a\n", "events line 1: expected \"<tick> <verb> <args>\""},
      {"-1 key a\n", "events line 1: tick -1 out of range (0 to 2147483647)"},
      {"2147483648 key a\n", "events line 1: tick 2147483648 out of range (0 to 2147483647)"},
      {"4294967296 toggle emu\n", "events line 1: tick 4294967296 out of range (0 to 2147483647)"},
      {"99999999999999999999 toggle emu\n", "events line 1: tick 99999999999999999999 out of range (0 to 2147483647)"},
      {"1 click 2147483648 1\n", "events line 1: coordinates out of range (-2147483648 to 2147483647)"},
      {"1 move 0 -2147483649\n", "events line 1: coordinates out of range (-2147483648 to 2147483647)"},
      {"1 click 1.5 1\n", "events line 1: bad coordinates"},
      {"1 click 1\n", "events line 1: click needs <x> <y> [button]"},
      {"1 move 1 2 left\n", "events line 1: move needs <x> <y>"},
      {"1 down 1 2 left extra\n", "events line 1: down needs <x> <y> [button]"},
      {"1 up 1 2 thumb\n", "events line 1: unknown button thumb"},
      {"1 toggle nothing\n", "events line 1: unknown toggle"},
      {"1 toggle\n", "events line 1: unknown toggle"},
      {"1 type\n", "events line 1: type needs a text"},
      {"1 type @1\n", "events line 1: type needs a text"},
      {"1 type 5€\n", "events line 1: cannot type U+20AC: no CP932 code"},
      {"1 type a\xff\n", "events line 1: cannot type bytes that are not UTF-8: no CP932 code"},
      {"1 key a @16\n", "events line 1: bad window slot @16"},
      {"1 key a @-1\n", "events line 1: bad window slot @-1"},
      {"1 key a @x\n", "events line 1: bad window slot @x"},
  };
  for (const Case& c : cases) {
    const Parsed<std::vector<ScriptEvent>> events = ParseEvents(c.text);
    EXPECT_FALSE(events) << c.text;
    // The message is compared whole, so a change of wording or of the line count in the parser
    // must be matched in the table.
    EXPECT_EQ(events.Error(), c.error);
  }
}

}  // namespace
}  // namespace zavik
