/*
 * Turns the text of an events file into a list of input events ordered by tick. ParseEvents cuts
 * the text into lines and gives each one that is neither blank nor a comment to a LineParser,
 * which splits it into words and fills one event. The parser's steps return an empty string or an
 * error, and the first error ends the whole parse. Words keep their positions in the line because
 * a text to type is cut from the line itself, not joined from words.
 */
#include "host/headless/runner_events.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "console/console.h"
#include "display/input.h"
#include "display/state.h"
#include "display/text_codec.h"
#include "display/utf8.h"

namespace zavik {

namespace {

// A word of a line and where it starts.
struct Word {
  std::string text;
  size_t at = 0;
};

// The positions are offsets into the line: "5 key A" gives words at 0, 2 and 6. For the last word
// find_first_of returns npos, which min turns into the line's length.
std::vector<Word> Words(std::string_view line) {
  std::vector<Word> words;
  size_t i = 0;
  while (true) {
    i = line.find_first_not_of(" \t", i);
    if (i == std::string_view::npos) break;
    const size_t end = std::min(line.find_first_of(" \t", i), line.size());
    words.push_back({std::string(line.substr(i, end - i)), i});
    i = end;
  }
  return words;
}

// A whole number written in decimal, hexadecimal (0x) or octal (leading 0); numbers too
// large for 64 bits come back as the largest of their sign, which every range refuses.
std::optional<int64_t> WholeNumber(const std::string& word) {
  // Without this test an empty word would pass as 0, since strtoll stops where it began and that
  // is also the word's end.
  if (word.empty()) return std::nullopt;
  char* end = nullptr;
  const long long value = std::strtoll(word.c_str(), &end, 0);
  // The number must use up the whole word: "0x1F" is 31 and "010" is 8, but "12x" is refused.
  if (end != word.c_str() + word.size()) return std::nullopt;
  return value;
}

// "U+20AC", or "bytes that are not UTF-8" for the replacement character.
std::string CodePoint(char32_t c) {
  // A real U+FFFD in the file gets the same words, as it looks no different after decoding.
  if (c == 0xFFFD) return "bytes that are not UTF-8";
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
  return name;
}

std::optional<int> Button(const std::string& word) {
  if (word == "left") return ButtonLeft;
  if (word == "right") return ButtonRight;
  if (word == "middle") return ButtonMiddle;
  return std::nullopt;
}

// One line's event; the error says what is wrong, without the line number.
class LineParser {
 public:
  // line_ is a view, so the text behind it must outlive the parser.
  LineParser(std::string_view line, int number) : line_(line), words_(Words(line)) { event_.line = number; }

  // The order matters: Slot removes its word before the others are counted, and Arguments depends
  // on the verb found by TickAndVerb. The event is moved out at the end, so a parser serves for
  // one call.
  Parsed<ScriptEvent> Parse() {
    if (std::string error = Slot(); !error.empty()) return Parsed<ScriptEvent>::Fail(error);
    if (std::string error = TickAndVerb(); !error.empty()) return Parsed<ScriptEvent>::Fail(error);
    if (std::string error = Arguments(); !error.empty()) return Parsed<ScriptEvent>::Fail(error);
    return std::move(event_);
  }

 private:
  // "@slot" as the last word of a line of more than one word.
  std::string Slot() {
    // A lone "@" is no slot, so "5 type @" types the sign. A longer last word starting with "@"
    // must be a valid slot, even after type.
    if (words_.size() < 2 || words_.back().text.size() < 2 || words_.back().text[0] != '@') return "";
    const std::string& word = words_.back().text;
    const auto slot = WholeNumber(word.substr(1));
    if (!slot || *slot < 0 || *slot >= WindowSlots) return "bad window slot " + word;
    event_.slot = static_cast<int>(*slot);
    // The position is taken before pop_back, which also ends the life of the string that word
    // refers to.
    textEnd_ = words_.back().at;
    words_.pop_back();
    return "";
  }

  std::string TickAndVerb() {
    const std::optional<int64_t> tick = words_.size() < 2 ? std::nullopt : WholeNumber(words_[0].text);
    if (!tick) return "expected \"<tick> <verb> <args>\"";
    if (*tick < 0 || *tick > MaxEventTick)
      return "tick " + words_[0].text + " out of range (0 to " + std::to_string(MaxEventTick) + ")";
    event_.tick = *tick;
    const std::string& verb = words_[1].text;
    static constexpr std::pair<std::string_view, EventVerb> Verbs[] = {
        {"key", EventVerb::Key},     {"type", EventVerb::Type},   {"down", EventVerb::Down},
        {"up", EventVerb::Up},       {"move", EventVerb::Move},   {"click", EventVerb::Click},
        {"toggle", EventVerb::Toggle},
    };
    for (const auto& [name, value] : Verbs) {
      if (name == verb) {
        event_.verb = value;
        return "";
      }
    }
    return "unknown verb " + verb;
  }

  // TickAndVerb has made sure of two words by now; with fewer, the unsigned subtraction would
  // wrap.
  size_t ArgumentCount() const { return words_.size() - 2; }
  const std::string& Argument(size_t i) const { return words_[2 + i].text; }

  std::string Arguments() {
    switch (event_.verb) {
      case EventVerb::Key: return KeyArgument();
      case EventVerb::Type: return TypeArgument();
      case EventVerb::Toggle: return ToggleArgument();
      case EventVerb::Down:
      case EventVerb::Up:
      case EventVerb::Click: return MouseArguments(true);
      case EventVerb::Move: return MouseArguments(false);
    }
    return "";
  }

  std::string KeyArgument() {
    const auto key = ArgumentCount() == 1 ? KeyByName(Argument(0)) : std::nullopt;
    if (!key) return "unknown key";
    event_.key = *key;
    return "";
  }

  // The text exactly as written: from the character after the verb's separator to the
  // end of the line (or the "@slot"), without trailing spaces.
  std::string TypeArgument() {
    if (ArgumentCount() == 0) return "type needs a text";
    // Only one separator is skipped, so further blanks belong to the text. In "5 type hi @0" the
    // verb is at 2, from is 7 and textEnd_ is 10; the cut "hi " is trimmed to "hi".
    const size_t from = words_[1].at + words_[1].text.size() + 1;
    std::string_view text = line_.substr(from, std::min(textEnd_, line_.size()) - from);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    event_.text = std::string(text);
    for (const char32_t c : Utf8ToUtf32(text)) {
      const std::optional<uint16_t> code = c == 0xFFFD ? std::nullopt : Cp932CodeOf(c);
      if (!code) return "cannot type " + CodePoint(c) + ": no CP932 code";
      // Codes above 0x7FFF turn negative in int16_t: 0x82A0 is stored as -32096, with the same 16
      // bits.
      event_.codes.push_back(static_cast<int16_t>(*code));
    }
    return "";
  }

  std::string ToggleArgument() {
    event_.toggle = ArgumentCount() == 1 ? ToggleIndex(Argument(0)) : -1;
    if (event_.toggle < 0) return "unknown toggle";
    return "";
  }

  std::string MouseArguments(bool withButton) {
    const std::string& verb = words_[1].text;
    if (ArgumentCount() < 2 || ArgumentCount() > (withButton ? 3u : 2u))
      return verb + " needs <x> <y>" + (withButton ? " [button]" : "");
    const auto x = WholeNumber(Argument(0));
    const auto y = WholeNumber(Argument(1));
    if (!x || !y) return "bad coordinates";
    // The check is made on the 64-bit values, before the casts below could cut them down to 32
    // bits.
    auto inRange = [](int64_t v) { return v >= MinEventCoordinate && v <= MaxEventCoordinate; };
    if (!inRange(*x) || !inRange(*y))
      return "coordinates out of range (" + std::to_string(MinEventCoordinate) + " to " +
             std::to_string(MaxEventCoordinate) + ")";
    event_.x = static_cast<int32_t>(*x);
    event_.y = static_cast<int32_t>(*y);
    event_.buttons = withButton ? ButtonLeft : 0;
    // A third argument gets this far only for verbs that take a button, as the count was checked
    // above.
    if (ArgumentCount() == 3) {
      const auto button = Button(Argument(2));
      if (!button) return "unknown button " + Argument(2);
      event_.buttons = *button;
    }
    return "";
  }

  std::string_view line_;
  std::vector<Word> words_;
  size_t textEnd_ = std::string_view::npos;
  ScriptEvent event_;
};

}  // namespace

Parsed<std::vector<ScriptEvent>> ParseEvents(std::string_view text) {
  std::vector<ScriptEvent> events;
  int number = 0;
  size_t at = 0;
  while (at < text.size()) {
    // A last line without a line feed ends at the text's end; at then passes the size and the loop
    // stops.
    const size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    // Counted before blank and comment lines are skipped, so that errors name the line as it
    // stands in the file.
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos || line[start] == '#') continue;
    Parsed<ScriptEvent> event = LineParser(line, number).Parse();
    if (!event) return Parsed<std::vector<ScriptEvent>>::Fail("events line " + std::to_string(number) + ": " + event.Error());
    events.push_back(std::move(*event));
  }
  // The stable sort keeps a "down" and an "up" of the same tick a press followed by a release.
  std::stable_sort(events.begin(), events.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.tick < b.tick; });
  return events;
}

}  // namespace zavik
