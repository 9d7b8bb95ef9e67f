/*
 * Runs the program's entry point on a FakeOs and checks what it does with its arguments: the
 * console text, the exit status, each write to standard output, the closing calls and the files
 * made. Wrong first arguments get the usage message and status 1. Further arguments are ignored. A
 * blank within a two-character prefix gets a conversion report instead.
 */
#include <gtest/gtest.h>

#include "tests/expected_output.h"
#include "tests/fake_os.h"

namespace {

struct WrongCase {
  const char* name;  // the test's name: readable where the argument is not
  std::vector<std::string> args;
};

// Lets gtest print a case by its name rather than by its argument vector.
void PrintTo(const WrongCase& c, std::ostream* os) { *os << c.name; }

class WrongArgument : public testing::TestWithParam<WrongCase> {};

// No page comes of a wrong argument, so the run fails.
TEST_P(WrongArgument, GetsTheMessageInOneWriteAndFails) {
  FakeOs os;
  EXPECT_EQ(os.Run(GetParam().args), 1);
  EXPECT_EQ(os.console, kArgumentRequired);
  // The first write's size equals the whole message, so the message went out in a single write.
  EXPECT_EQ(os.WriteSizes(FakeOs::kStdout).front(), kArgumentRequired.size());
  EXPECT_TRUE(os.files.empty());
}

INSTANTIATE_TEST_SUITE_P(Arguments, WrongArgument,
                         testing::Values(WrongCase{"none", {}}, WrongCase{"one_digit", {"4"}},
                                         WrongCase{"three_digits", {"004"}},
                                         WrongCase{"with_0x", {"0x04"}}, WrongCase{"empty", {""}},
                                         WrongCase{"empty_then_a_block", {"", "04"}},
                                         WrongCase{"of_256_digits", {std::string(256, '0')}},
                                         WrongCase{"quoted_with_a_blank", {"0 4"}}),
                         [](const testing::TestParamInfo<WrongCase>& test) {
                           // Each case's name becomes the test's suffix, so names must be unique
                           // and valid identifiers.
                           return std::string(test.param.name);
                         });

TEST(Entry, FurtherArgumentsAreIgnored) {
  FakeOs os;
  EXPECT_EQ(os.Run({"04", "extra", "FF"}), 0);
  EXPECT_EQ(os.console, "");
  ASSERT_EQ(os.files.size(), 1u);
  EXPECT_EQ(os.files["SET0400-04FF.htm"], ReadGolden("SET0400-04FF.htm"));
}

TEST(Entry, ExitClosesStandardOutputLast) {
  FakeOs os;
  EXPECT_EQ(os.Run({}), 1);
  // At least two calls are required before back() is read.
  ASSERT_GE(os.calls.size(), 2u);
  EXPECT_EQ(os.calls.back().op, "close");
  EXPECT_EQ(os.calls.back().handle, FakeOs::kStdout);
}

TEST(Entry, PrefixWithABlankGetsTheConversionReport) {
  FakeOs os;
  // Unlike "0 4", this prefix fails in integer conversion and gets the exception report, still
  // with status 1.
  EXPECT_EQ(os.Run({"0 "}), 1);
  EXPECT_EQ(os.console,
            "Exception EConvertError in module charset at 00001234.\r\n"
            "'$0 00' is not a valid integer value.");
  EXPECT_TRUE(os.files.empty());
}

}  // namespace
