/*
 * Runs the program against FakeOs for a block prefix and checks what it produces. It checks the
 * page's fixed head lines, that the page matches the golden file byte for byte, that ExpectedPage
 * agrees with other prefixes, and the 128-byte write pattern. It also checks that an older page is
 * replaced, and what the console shows, the status and which files remain after a failed create, a
 * failed write or a prefix that is not a hex number.
 */
#include <gtest/gtest.h>

#include "runtime/text_output.h"
#include "tests/expected_output.h"
#include "tests/fake_os.h"

namespace {

TEST(CharsetPage, HeadLinesHaveTheirFixedForm) {
  // The 0 at index 6 is never compared: that line varies in length, so it is checked below by its
  // start, a marker inside it, its end and a 255-byte bound.
  const std::size_t lengths[] = {62, 6, 6, 74, 45, 22, 0, 77};
  for (int i = 0; i < 8; ++i) {
    if (i != 6) {
      EXPECT_EQ(PageHeadLines[i].size(), lengths[i]) << "line " << i + 1;
    }
  }
  std::string_view line7 = PageHeadLines[6];
  EXPECT_LE(line7.size(), 255u);
  EXPECT_EQ(line7.substr(0, 39), "        CONTENT=\"Vavaduzu v2.3 - site: ");
  EXPECT_NE(line7.find(" - contact: "), std::string_view::npos);
  EXPECT_EQ(line7.substr(line7.size() - 2), "\">");
}

class GoldenPage : public testing::TestWithParam<const char*> {};

TEST_P(GoldenPage, MatchesByteForByteAndSaysNothing) {
  std::string prefix = GetParam();
  std::string name = PageName(prefix);
  FakeOs os;
  ASSERT_EQ(os.Run({prefix}), 0);
  EXPECT_EQ(os.files[name], ReadGolden(name));
  EXPECT_EQ(os.console, "");
  EXPECT_TRUE(os.removed.empty());
}

// Only these two prefixes have golden files, as GoldenPagesMakeEachOther reads them.
INSTANTIATE_TEST_SUITE_P(Blocks, GoldenPage, testing::Values("04", "0a"));

TEST(CharsetPage, ReachesTheDiskIn128ByteBlocksThenTheRestThenAClose) {
  FakeOs os;
  ASSERT_EQ(os.Run({"04"}), 0);
  std::vector<std::size_t> sizes = os.WriteSizes(10);
  std::size_t length = ExpectedPageLength(4);
  // The page goes out as whole 128-byte blocks, then the remainder, then a zero-sized write; a
  // page of 1000 bytes would give 7 blocks of 128, one of 104 and one of 0, so 9 entries.
  ASSERT_EQ(sizes.size(), length / 128 + 2);
  for (std::size_t i = 0; i + 2 < sizes.size(); ++i) EXPECT_EQ(sizes[i], 128u);
  EXPECT_EQ(sizes[sizes.size() - 2], length % 128);
  EXPECT_EQ(sizes.back(), 0u);
  EXPECT_EQ(os.calls[os.calls.size() - 4].op, "write");
  EXPECT_EQ(os.calls[os.calls.size() - 3].op, "close");  // the page, before standard output
}

struct Block {
  const char* prefix;
  int value;
};

// gtest prints a Block parameter in failure output by its prefix alone.
void PrintTo(const Block& b, std::ostream* os) { *os << b.prefix; }

class PageOfBlock : public testing::TestWithParam<Block> {};

// The golden page of block 04 with this block's prefix, as typed, and its
// numbers: the first cell &#0; for 00, five digits for FF, the prefix's
// lower-case letters kept beside the table's upper-case digits.
TEST_P(PageOfBlock, IsTheGoldenPageWithItsPrefixAndNumbers) {
  const Block& b = GetParam();
  std::string p = b.prefix;
  FakeOs os;
  ASSERT_EQ(os.Run({p}), 0);
  const std::string& page = os.files[PageName(p)];
  EXPECT_EQ(page, ExpectedPage(p, b.value));
  // The first cell's number is value times 256: for "4E" that is 19968, for "FF" 65280 (five
  // digits), for "00" 0, and the row label keeps the prefix as typed, so "ff" gives "Uff00".
  EXPECT_NE(page.find("&#" + std::to_string(b.value * 256) + ";</B></FONT><BR>U" + p + "00\r\n"),
            std::string::npos);
  // Seven bytes of closing tag plus two CR LF pairs make the 11.
  EXPECT_EQ(page.substr(page.size() - 11), "</HTML>\r\n\r\n");
}

// The golden page made again from itself, and the other golden page made
// from the first: what every other block is held to is held to them first.
TEST(CharsetPage, GoldenPagesMakeEachOther) {
  // Neither call runs the program, so a failure here lies in ExpectedPage or the golden files.
  EXPECT_EQ(ExpectedPage("04", 4), ReadGolden("SET0400-04FF.htm"));
  EXPECT_EQ(ExpectedPage("0a", 10), ReadGolden("SET0a00-0aFF.htm"));
}

// "ff" and "FF" must give the same value, "aB" mixes cases, and "09" and "10" show the prefix is
// read as hex, so "10" is 16.
INSTANTIATE_TEST_SUITE_P(Blocks, PageOfBlock,
                         testing::Values(Block{"00", 0}, Block{"FF", 255}, Block{"ff", 255},
                                         Block{"4E", 0x4E}, Block{"D8", 0xD8}, Block{"09", 9},
                                         Block{"10", 16}, Block{"aB", 0xAB}));

TEST(CharsetPage, ReplacesAnExistingPage) {
  FakeOs os;
  // Whatever its length, nothing of the older file may remain beside the new page.
  os.files["SET0400-04FF.htm"] = std::string(20000, 'o');
  ASSERT_EQ(os.Run({"04"}), 0);
  EXPECT_EQ(os.files["SET0400-04FF.htm"], ReadGolden("SET0400-04FF.htm"));
}

TEST(CharsetPage, CreationFailureSaysSoAndFails) {
  FakeOs os;
  os.createErrors["SET0400-04FF.htm"] = 13;
  EXPECT_EQ(os.Run({"04"}), 1);
  EXPECT_EQ(os.console, kCreationFailed);
  // The whole message reaches standard output in its first write.
  EXPECT_EQ(os.WriteSizes(FakeOs::kStdout).front(), kCreationFailed.size());
  EXPECT_EQ(os.files.count("SET0400-04FF.htm"), 0u);
}

TEST(CharsetPage, FailedWriteRemovesThePageSaysSoAndFails) {
  FakeOs os;
  int writes = 0;
  os.fault = [&](const FakeOs::Call& call) {
    // The && short-circuits, so writes counts only writes to handles other than kStdout; the third
    // of those fails with 28, and every other call gets 0.
    return call.op == "write" && call.handle != FakeOs::kStdout && ++writes == 3 ? 28 : 0;
  };
  EXPECT_EQ(os.Run({"04"}), 1);
  EXPECT_EQ(os.console, kWriteFailed);
  EXPECT_EQ(os.removed, std::vector<std::string>{"SET0400-04FF.htm"});
  EXPECT_EQ(os.files.count("SET0400-04FF.htm"), 0u);
  // Writes after the failure were skipped; the flush and the close still ran.
  std::vector<std::size_t> sizes = os.WriteSizes(10);
  ASSERT_EQ(sizes.size(), 5u);
  // Entries 0 and 1 are the blocks that went through; entry 2 is the block that failed.
  EXPECT_EQ(sizes[2], 128u);
  EXPECT_LT(sizes[3], 128u);
  EXPECT_EQ(sizes[4], 0u);
}

TEST(CharsetPage, BadPrefixTouchesNoFile) {
  FakeOs os;
  os.files["SETzz00-zzFF.htm"] = "an older page";
  // The report names "$zz00", the prefix with "$" before it and "00" after it.
  EXPECT_EQ(os.Run({"zz"}), 1);
  EXPECT_EQ(os.console,
            "Exception EConvertError in module charset at 00001234.\r\n"
            "'$zz00' is not a valid integer value.");
  EXPECT_EQ(os.files["SETzz00-zzFF.htm"], "an older page");
  // No create call at all: the conversion fails before any file is opened.
  for (const FakeOs::Call& call : os.calls) EXPECT_NE(call.op, "create");
}

}  // namespace
