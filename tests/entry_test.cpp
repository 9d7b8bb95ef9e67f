#include <gtest/gtest.h>

#include "tests/expected_output.h"
#include "tests/fake_os.h"

namespace {

class WrongArgument : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(WrongArgument, GetsTheMessageInOneWriteAndStatusZero) {
  FakeOs os;
  EXPECT_EQ(os.Run(GetParam()), 0);
  EXPECT_EQ(os.console, kArgumentRequired);
  EXPECT_EQ(os.WriteSizes(FakeOs::kStdout).front(), kArgumentRequired.size());
  EXPECT_TRUE(os.files.empty());
}

INSTANTIATE_TEST_SUITE_P(Arguments, WrongArgument,
                         testing::Values(std::vector<std::string>{}, std::vector<std::string>{"4"},
                                         std::vector<std::string>{"004"},
                                         std::vector<std::string>{""},
                                         std::vector<std::string>{"", "04"},
                                         std::vector<std::string>{std::string(256, '0')},
                                         std::vector<std::string>{"0 4"}));

TEST(Entry, FurtherArgumentsAreIgnored) {
  FakeOs os;
  EXPECT_EQ(os.Run({"04", "extra", "FF"}), 0);
  EXPECT_EQ(os.console, "");
  ASSERT_EQ(os.files.size(), 1u);
  EXPECT_EQ(os.files["SET0400-04FF.htm"], ReadGolden("SET0400-04FF.htm"));
}

TEST(Entry, ExitClosesStandardOutputLast) {
  FakeOs os;
  EXPECT_EQ(os.Run({}), 0);
  ASSERT_GE(os.calls.size(), 2u);
  EXPECT_EQ(os.calls.back().op, "close");
  EXPECT_EQ(os.calls.back().handle, FakeOs::kStdout);
}

TEST(Entry, PrefixWithABlankGetsTheConversionReport) {
  FakeOs os;
  EXPECT_EQ(os.Run({"0 "}), 1);
  EXPECT_EQ(os.console,
            "Exception EConvertError in module charset at 00001234.\r\n"
            "'$0 00' is not a valid integer value.");
  EXPECT_TRUE(os.files.empty());
}

}  // namespace
