// The page: written exactly, silently, wherever the run may write it, and
// replaced by the next run.
#include "tests/e2e/harness.h"

namespace {

TEST_F(EndToEnd, WritesTheGoldenPagesSilently) {
  for (std::string name : {"SET0400-04FF.htm", "SET0a00-0aFF.htm"}) {
    Result r = Run({name.substr(3, 2)});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadFile(dir / name), ReadGolden(name)) << name;
  }
  EXPECT_EQ(Files(), (std::vector<std::string>{"SET0400-04FF.htm", "SET0a00-0aFF.htm"}));
}

TEST_F(EndToEnd, PagesOfOtherBlocksAreExact) {
  for (auto [prefix, block] : {std::pair{"00", 0x00}, {"FF", 0xFF}, {"D8", 0xD8}, {"aB", 0xAB}}) {
    Result r = Run({prefix});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(ReadFile(dir / PageName(prefix)), ExpectedPage(prefix, block)) << prefix;
  }
}

TEST_F(EndToEnd, FurtherArgumentsAreIgnored) {
  Result r = Run({"04", "extra"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Files(), std::vector<std::string>{"SET0400-04FF.htm"});
}

TEST_F(EndToEnd, ReplacesAnExistingPage) {
  WriteFile(dir / "SET0400-04FF.htm", std::string(30000, 'o'));
  EXPECT_EQ(Run({"04"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "SET0400-04FF.htm"), ReadGolden("SET0400-04FF.htm"));
}

// A page others may read (0666 less the umask, 022 here) and that the next
// run in the same folder can replace.
TEST_F(EndToEnd, NewPageIsReplacedByTheNextRun) {
  EXPECT_EQ(Run({"04"}).status, 0);
  const fs::perms perms = fs::status(dir / "SET0400-04FF.htm").permissions();
  EXPECT_NE(perms & fs::perms::owner_write, fs::perms::none);
  if (!IsWindows()) {
    EXPECT_EQ(perms, static_cast<fs::perms>(0644));
  }
  // Other bytes in the page the first run made, so the second run must
  // replace them to pass.
  {
    std::fstream page(dir / "SET0400-04FF.htm", std::ios::binary | std::ios::in | std::ios::out);
    page << "not the page";
  }
  ASSERT_NE(ReadFile(dir / "SET0400-04FF.htm"), ReadGolden("SET0400-04FF.htm"));
  Result again = Run({"04"});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(ReadFile(dir / "SET0400-04FF.htm"), ReadGolden("SET0400-04FF.htm"));
}

TEST_F(LinuxOnly, EveryByteBesideADigitGivesOnePageOrAReport) {
  for (int byte = 1; byte <= 255; ++byte) {
    std::string prefix = {static_cast<char>(byte), '0'};
    SCOPED_TRACE("byte " + std::to_string(byte));
    Result r = Run({prefix});
    if (std::isxdigit(byte)) {
      std::string page = PageName(prefix);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(Files(), std::vector<std::string>{page});
      fs::remove(dir / page);
    } else {
      ExpectReport(r, "$" + prefix + "00");
      EXPECT_TRUE(Files().empty());
    }
  }
}

// The page is opened for reading and writing, which never waits for a
// reader the way opening a FIFO for writing alone does.
TEST_F(LinuxOnly, FifoAtThePageNameDoesNotHang) {
  ASSERT_EQ(mkfifo((dir / "SET0400-04FF.htm").c_str(), 0666), 0);
  Result r = Run({"04"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
}

}  // namespace
