#include "runtime/command_line.h"

#include <gtest/gtest.h>

namespace {

struct WordCase {
  const char* commandLine;
  int n;
  const char* word;
};

void PrintTo(const WordCase& c, std::ostream* os) {
  *os << testing::PrintToString(c.commandLine) << " word " << c.n;
}

class CommandLineWordTest : public testing::TestWithParam<WordCase> {};

TEST_P(CommandLineWordTest, CutsTheRightWord) {
  const WordCase& c = GetParam();
  EXPECT_EQ(CommandLineWord(c.commandLine, c.n), c.word) << "command line: " << c.commandLine;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineWordTest,
    testing::Values(
        // The examples every Windows build must honour.
        WordCase{"charset 04", 1, "04"}, WordCase{"charset \"\" 41", 1, "41"},
        WordCase{"charset 4\"1\"", 1, "41"}, WordCase{"charset ab\"c d\"e", 1, "abc de"},
        WordCase{"charset \"\"", 1, ""}, WordCase{"charset \"0 4\"", 1, "0 4"},
        // Word 0 and later words.
        WordCase{"charset 04", 0, "charset"}, WordCase{"charset 04 extra", 2, "extra"},
        WordCase{"charset 04", 2, ""}, WordCase{"", 0, ""}, WordCase{"", 1, ""},
        WordCase{"\"C:\\Program Files\\charset.exe\" 04", 0, "C:\\Program Files\\charset.exe"},
        WordCase{"\"C:\\Program Files\\charset.exe\" 04", 1, "04"},
        // Any byte up to 0x20 separates; higher bytes belong to the word.
        WordCase{"charset\t04\r\n", 1, "04"},
        WordCase{"charset \x01\x1f"
                 "04",
                 1, "04"},
        WordCase{"charset \xa0\xff", 1, "\xa0\xff"},
        // Quotes: control characters kept inside, no escapes, unclosed runs out.
        WordCase{"charset \"0\t4\"", 1, "0\t4"}, WordCase{"charset a\\\"b c\"", 1, "a\\b c"},
        WordCase{"charset \"04 extra", 1, "04 extra"}, WordCase{"charset \"\"\"\"04", 1, "04"},
        WordCase{"charset x\"\"y", 1, "xy"}, WordCase{"charset \"", 1, ""},
        // A pair at the start of the line is skipped before word 0.
        WordCase{"\"\" charset 04", 1, "04"}));

}  // namespace
