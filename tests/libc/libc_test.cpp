// The SDK's C library as a guest prints what the host's C library prints natively.
#include <gtest/gtest.h>

#include <string>

#include "support/native_compare.h"

namespace zavik {
namespace {

class LibraryCases : public testing::TestWithParam<const char*> {};

TEST_P(LibraryCases, PrintTheLinesOfTheHostsLibrary) {
  const test::ProgramRun native = test::RunCommand(test::ShellQuoted(NATIVE_CASES));
  ASSERT_EQ(native.status, 0);
  const test::ProgramRun guest =
      test::RunGuest(test::Guest(std::string("libc_cases_") + GetParam()), 20000);
  EXPECT_EQ(guest.status, 0) << guest.output;
  EXPECT_EQ(test::FirstDifference(native.output, guest.output), "");
  EXPECT_NE(guest.output.find("[end]\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Levels, LibraryCases, testing::Values("O0", "O2"),
                         [](const auto& info) { return std::string(info.param); });

class FloatingPoint : public testing::TestWithParam<const char*> {};

// printf's float conversions, strtod and math.h print what glibc prints.
TEST_P(FloatingPoint, PrintTheLinesOfTheHostsLibrary) {
  const test::ProgramRun native = test::RunCommand(test::ShellQuoted(NATIVE_FLOAT));
  ASSERT_EQ(native.status, 0);
  const test::ProgramRun guest =
      test::RunGuest(test::Guest(std::string("libc_float_") + GetParam()), 60000);
  EXPECT_EQ(guest.status, 0) << guest.output;
  EXPECT_EQ(test::FirstDifference(native.output, guest.output), "");
  EXPECT_NE(guest.output.find("[end]\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Levels, FloatingPoint, testing::Values("O0", "O2"),
                         [](const auto& info) { return std::string(info.param); });

class LibraryEnding : public testing::TestWithParam<const char*> {};

// abort ends the run like exit (AppExit): the atexit functions are not run after it.
TEST_P(LibraryEnding, AFailedAssertNamesItsExpressionFileAndLine) {
  const test::ProgramRun guest = test::RunGuest(test::Guest(std::string("libc_assert_") + GetParam()), 2000);
  EXPECT_EQ(guest.status, 0) << guest.output;
  EXPECT_EQ(guest.output,
            "before the failing assert\n"
            "Assertion failed: answer + 1 == 41, file " ZAVIK_SOURCE_DIR "/tests/libc/programs/libc_assert.c, line 16\n");
}

INSTANTIATE_TEST_SUITE_P(Levels, LibraryEnding, testing::Values("O0", "O2"),
                         [](const auto& info) { return std::string(info.param); });

class NoHost : public testing::TestWithParam<const char*> {};

// No clock, nothing on stdin, no files: C's answers for what is not available; then a
// signal at its default ends the program (nothing after raise is printed).
TEST_P(NoHost, TimeInputAndFilesAnswerAsCSays) {
  const test::ProgramRun guest = test::RunGuest(test::Guest(std::string("libc_no_host_") + GetParam()), 2000);
  EXPECT_EQ(guest.status, 0) << guest.output;
  EXPECT_EQ(guest.output,
            "time -1 stored -1 clock -1\n"
            "getchar -1 eof 1 error 0\n"
            "fgets NULL\n"
            "fputc(stdin) -1 error 1 errno Bad file descriptor\n"
            "fopen a NULL errno Read-only file system\n"
            "freopen stdout w same\n"
            "freopen stdout r NULL\n"
            "freopen file NULL\n"
            "fclose 0\n");
}

INSTANTIATE_TEST_SUITE_P(Levels, NoHost, testing::Values("O0", "O2"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace zavik
