// The archives a component's Serialize passes its fields through: the byte layout the
// writer makes and the reader takes back, the reader's refusals, the field archive that
// reports named values, and the copy of a component's saved fields onto another.
#include <gtest/gtest.h>

#include <ostream>

#include "core/archive_bytes.h"
#include "core/archive_fields.h"

namespace zavik {
namespace {

// A component with one field of every kind, in a section of its own.
struct Sample {
  bool flag = true;
  uint8_t byte = 0xAB;
  // Must stay below zero, or the Check at the end of Serialize refuses the sample on reading.
  int32_t small = -2;
  // Four different bytes, so that a wrong byte order shows up in the output.
  uint32_t word = 0x01020304;
  int64_t wide = -3;
  uint64_t huge = 0x0102030405060708;
  double real = 1.5;
  std::string text = "hi";
  std::array<uint8_t, 3> raw{7, 8, 9};
  std::array<uint32_t, 2> words{0xA0B0C0D0, 1};

  // One function serves writing, reading and field collection, so the order of the calls is the
  // byte layout: moving, adding or dropping one changes SampleBytes and the offsets that Refusals
  // spoils.
  void Serialize(Archive& ar) {
    ar.Section("SAMP", "sample", [&] {
      ar.Bool("flag", flag);
      ar.U8("byte", byte);
      ar.I32("small", small);
      ar.U32("word", word);
      ar.I64("wide", wide);
      ar.U64("huge", huge);
      ar.F64("real", real);
      // The 4 is the longest text accepted on reading, in bytes; the text is stored as a 32-bit
      // length followed by its characters.
      ar.Text("text", text, 4);
      ar.Bytes("raw", raw.data(), raw.size());
      ar.Words("words", words.data(), words.size());
      ar.Check(small < 0, "small is not below zero");
    });
  }
  bool operator==(const Sample&) const = default;
};

// The length counts only the body: 1+1+4+4+8+8+8+6+3+8 = 51, so the whole is 59 bytes with the 8
// of tag and length.
const std::vector<uint8_t> SampleBytes = {
    'S', 'A', 'M', 'P', 51, 0, 0, 0,                  // the tag and the length of what follows
    1,                                                // flag
    0xAB,                                             // byte
    0xFE, 0xFF, 0xFF, 0xFF,                           // small
    0x04, 0x03, 0x02, 0x01,                           // word
    0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,   // wide
    0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,   // huge
    0, 0, 0, 0, 0, 0, 0xF8, 0x3F,                     // real
    2, 0, 0, 0, 'h', 'i',                             // text
    7, 8, 9,                                          // raw
    0xD0, 0xC0, 0xB0, 0xA0, 1, 0, 0, 0,               // words
};

TEST(ByteArchive, TheWriterPutsEachFieldLittleEndianInItsSection) {
  Sample s;
  ArchiveWriter out;
  s.Serialize(out);
  EXPECT_EQ(out.Output(), SampleBytes);
}

TEST(ByteArchive, TheReaderTakesBackWhatTheWriterPut) {
  // Each field starts with a value other than its default, so one the reader failed to fill would
  // break the final comparison.
  Sample read{.flag = false, .byte = 0, .small = -9, .word = 0, .wide = 0, .huge = 0, .real = 0, .text = "", .raw = {}, .words = {}};
  ArchiveReader in(SampleBytes);
  read.Serialize(in);
  EXPECT_TRUE(in.Ok()) << in.Error();
  EXPECT_TRUE(in.AtEnd());
  EXPECT_TRUE(read == Sample{});
}

// Bytes that are not a sample, and why the reader refuses them.
struct Refusal {
  // Becomes the suffix of the test's name, for which GoogleTest takes only letters, digits and
  // underscores.
  std::string name;
  std::function<void(std::vector<uint8_t>&)> spoil;
  std::string error;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the object's
// raw bytes.
void PrintTo(const Refusal& r, std::ostream* out) { *out << r.name; }

// The offsets count from the start of SampleBytes: 4 is the low byte of the section length, 8 the
// flag, 13 the top byte of small, 42 the low byte of the text's length. Setting byte 13 to 0x7F
// turns -2 into 0x7FFFFFFE, which is positive and fails the Check.
std::vector<Refusal> Refusals() {
  return {
      {"AnotherTag", [](auto& b) { b[0] = 'X'; }, "expected the section SAMP"},
      {"ShorterThanItsLength", [](auto& b) { b.pop_back(); }, "truncated"},
      {"ALengthPastTheEnd", [](auto& b) { b[4] = 200; }, "truncated"},
      {"AFlagOfTwo", [](auto& b) { b[8] = 2; }, "a flag that is neither 0 nor 1"},
      {"ATextOverItsLimit", [](auto& b) { b[42] = 5; }, "a text longer than 4 bytes"},
      {"ByteLeftOver",
       [](auto& b) {
         // The length grows along with the data, so the extra byte lies inside the section; left
         // at 51, the byte would come after it instead.
         b[4] = 52;
         b.push_back(0);
       },
       "the sample section is longer than it should be"},
      {"AFailedCheck", [](auto& b) { b[13] = 0x7F; }, "small is not below zero"},
      {"TwoFaultsTheFirstTold",
       [](auto& b) {
         b[8] = 2;
         // This alone would fail the Check; the expected message shows that a later failure does
         // not replace the first.
         b[13] = 0x7F;
       },
       "a flag that is neither 0 nor 1"},
  };
}

class RefusedSample : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedSample, FailsWithItsReason) {
  std::vector<uint8_t> bytes = SampleBytes;
  GetParam().spoil(bytes);
  Sample s;
  ArchiveReader in(bytes);
  // Serialize returns nothing, so a refusal is known only from Ok() and Error() afterwards.
  s.Serialize(in);
  EXPECT_FALSE(in.Ok());
  EXPECT_EQ(in.Error(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Bytes, RefusedSample, ::testing::ValuesIn(Refusals()),
                         [](const auto& info) { return info.param.name; });

TEST(ByteArchive, AWriterNeitherChecksNorFails) {
  // 5 breaks the Check that reading enforces. The other fields keep their defaults and small has a
  // fixed width, so the size must match.
  Sample s{.small = 5};
  ArchiveWriter out;
  s.Serialize(out);
  EXPECT_TRUE(out.Ok());
  EXPECT_EQ(out.Output().size(), SampleBytes.size());
}

TEST(ByteArchive, RepeatedSectionsAreReadWhileTheirTagComesNext) {
  ArchiveWriter out;
  for (uint32_t i = 1; i <= 3; ++i) out.Section("ITEM", "item", [&] { out.U32("i", i); });
  // A different section after the items makes the loop below stop on a tag and not at the end of
  // the data.
  out.Section("LAST", "last", [] {});
  ArchiveReader in(out.Output());
  std::vector<uint32_t> items;
  // Looking at the tag must not consume it, since Section reads the same tag again.
  while (in.NextSectionIs("ITEM")) {
    in.Section("ITEM", "item", [&] {
      uint32_t i = 0;
      in.U32("i", i);
      items.push_back(i);
    });
  }
  in.Section("LAST", "last", [] {});
  EXPECT_EQ(items, (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_TRUE(in.Ok() && in.AtEnd()) << in.Error();
}

TEST(FieldArchive, KeepsTheNamedValuesOfTheSectionsAskedForAndVisitsNoOther) {
  FieldArchive fields({"SAMP"});
  Sample s;
  s.Serialize(fields);
  int otherVisited = 0;
  fields.Section("OTHR", "other", [&] { ++otherVisited; });
  // The body of a section not asked for is never called, so its side effects do not happen either.
  EXPECT_EQ(otherVisited, 0);
  ASSERT_EQ(fields.Records().size(), 1u);
  // First gives null for a tag without a record, hence the ASSERT on the count before this
  // dereference.
  const FieldRecord& r = *fields.First("SAMP");
  std::vector<std::string> names;
  for (const Field& f : r.fields) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"flag", "byte", "small", "word", "wide", "huge", "real", "text"}))
      << "blocks of bytes and words are left out";
  EXPECT_EQ(r.Number("flag"), 1);
  EXPECT_EQ(r.Number("small"), -2);
  EXPECT_EQ(r.Number("word"), 0x01020304);
  EXPECT_EQ(std::get<double>(r.Find("real")->value), 1.5);
  EXPECT_EQ(r.TextOf("text"), "hi");
  // The second argument is what comes back when no field has that name.
  EXPECT_EQ(r.Number("none", 42), 42);
  EXPECT_EQ(fields.First("OTHR"), nullptr);
}

// A component with a field that is saved and one that is not; setting the saved one
// through its setter counts.
struct Counter {
  int32_t saved = 0;
  int32_t unsaved = 0;
  int sets = 0;

  // The archive works on a local copy, so the member changes only in the reading branch, where a
  // setter would be called.
  void Serialize(Archive& ar) {
    int32_t v = saved;
    ar.I32("saved", v);
    // Without this test, writing would count as a set too and from.sets would not stay 0.
    if (ar.Reading()) {
      saved = v;
      ++sets;
    }
  }
};

TEST(CopySaved, PutsTheSavedFieldsOntoAnotherAsReadingDoesAndLeavesTheRest) {
  Counter from{.saved = 7, .unsaved = 8};
  Counter to{.saved = 1, .unsaved = 2};
  CopySaved(to, from, &Counter::Serialize);
  EXPECT_EQ(to.saved, 7);
  EXPECT_EQ(to.unsaved, 2);
  // One set means the value arrived through the reading branch, once, and not by plain assignment
  // of the whole object.
  EXPECT_EQ(to.sets, 1);
  EXPECT_EQ(from.saved, 7);
  EXPECT_EQ(from.sets, 0);
}

}  // namespace
}  // namespace zavik
