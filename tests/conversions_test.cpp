/*
 * Checks which texts TextToInteger accepts and the 32-bit value each gives, and which it refuses
 * with an EConvertError naming the text; also checks that IntegerToText writes plain decimal up to
 * the 32-bit limits.
 */
#include "app/conversions.h"

#include <gtest/gtest.h>

#include <climits>

#include "runtime/exceptions.h"

namespace {

struct GoodText {
  const char* text;
  std::int32_t value;
};

// gtest prints a case by its text alone, so a failing case shows the input.
void PrintTo(const GoodText& c, std::ostream* os) { *os << testing::PrintToString(c.text); }

class TextToIntegerGood : public testing::TestWithParam<GoodText> {};

TEST_P(TextToIntegerGood, GivesTheValue) {
  EXPECT_EQ(TextToInteger(GetParam().text), GetParam().value) << GetParam().text;
}

// Hex takes either case and a sign before the "$". Leading spaces before the "$" are allowed, and
// so are leading zeros past eight digits. Eight hex digits wrap into 32 bits, so "$FFFFFFFF" is -1
// and "$7FFFFFFF" is INT_MAX.
INSTANTIATE_TEST_SUITE_P(Table, TextToIntegerGood,
                         testing::Values(GoodText{"$0400", 1024}, GoodText{"$0000", 0},
                                         GoodText{"$FFFF", 65535}, GoodText{"$0aF3", 0x0AF3},
                                         GoodText{"$ff00", 0xFF00}, GoodText{"   $10", 16},
                                         GoodText{"-$10", -16}, GoodText{"+$10", 16},
                                         GoodText{"$FFFFFFFF", -1}, GoodText{"$7FFFFFFF", INT_MAX},
                                         GoodText{"$0000000012345678", 0x12345678},
                                         GoodText{"0", 0}, GoodText{"1024", 1024},
                                         GoodText{"-17", -17}, GoodText{"2147483647", INT_MAX},
                                         GoodText{"-2147483648", INT_MIN}, GoodText{"007", 7}));

class TextToIntegerBad : public testing::TestWithParam<const char*> {};

TEST_P(TextToIntegerBad, RaisesEConvertErrorNamingTheText) {
  std::string text = GetParam();
  // Any exception other than EConvertError escapes the catch and fails the test through gtest.
  try {
    TextToInteger(text);
    ADD_FAILURE() << "no error for '" << text << "'";
  } catch (const EConvertError& error) {
    // The message ends without a period; the report in BadPrefixTouchesNoFile adds one after it.
    EXPECT_EQ(error.Message(), "'" + text + "' is not a valid integer value");
    EXPECT_STREQ(error.ClassName(), "EConvertError");
    EXPECT_NE(error.Location(), nullptr);
  }
}

// Refused: a sign after the "$", spaces after or inside it, a tab before it, nine significant hex
// digits, decimal one past either 32-bit limit, and empty or sign-only text.
INSTANTIATE_TEST_SUITE_P(Table, TextToIntegerBad,
                         testing::Values("$zz00", "$0 00", "$*100", "$+100", "$-100", "$\\400",
                                         "$\xe9\xe9"
                                         "00",
                                         "", " ", "$", "-", "+", "-$", "$04 ", "$ 04", "\t$04",
                                         "$100000000", "0x10", "12a", "2147483648", "-2147483649",
                                         "--1", "$G"));

TEST(IntegerToText, PlainDecimal) {
  const std::pair<std::int32_t, const char*> cases[] = {{0, "0"},
                                                        {7, "7"},
                                                        {1024, "1024"},
                                                        {65535, "65535"},
                                                        {-1, "-1"},
                                                        {INT_MAX, "2147483647"},
                                                        {INT_MIN, "-2147483648"}};
  // Negatives get a leading "-", INT_MIN included, with no padding.
  for (const auto& [value, text] : cases) EXPECT_EQ(IntegerToText(value), text);
}

}  // namespace
