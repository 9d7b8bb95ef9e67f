// Windows: the program cuts its own raw command line into words, and opens
// its page as other programs holding it allow.
#include "tests/e2e/harness.h"

namespace {

// Windows hands the program one raw command line, which the program cuts into
// words itself. These start charset.exe with exact command lines.
class RawCommandLine : public EndToEnd {
 protected:
  void SetUp() override {
    if (!IsWindows()) GTEST_SKIP() << "Windows only";
    EndToEnd::SetUp();
    fs::copy_file(Program(), dir / "charset.exe");
    launcher = dir / "raw_launch.exe";
    fs::copy_file(std::getenv("RAW_LAUNCH"), launcher);
  }

  // With held, the launcher holds that file open while the program runs,
  // shared for reading and writing when sharing is "shared".
  Result Launch(const std::string& commandLine, const std::string& held = "",
                const std::string& sharing = "") {
    WriteFile(dir / "command-line.txt", commandLine);
    std::vector<std::string> argv = {"wine", launcher, "command-line.txt"};
    if (!held.empty()) argv.push_back(held);
    if (!sharing.empty()) argv.push_back(sharing);
    Result r = Spawn(argv);
    fs::remove(dir / "command-line.txt");
    return r;
  }

  fs::path launcher;
};

struct RawCase {
  const char* commandLine;
  const char* page;  // the page written, or nullptr for the argument message
};

TEST_F(RawCommandLine, FollowsTheWordRule) {
  const RawCase cases[] = {
      {"charset.exe 04", "SET0400-04FF.htm"},
      {"charset.exe \"\" 41", "SET4100-41FF.htm"},
      {"charset.exe 4\"1\"", "SET4100-41FF.htm"},
      {"charset.exe ab\"c d\"e", nullptr},
      {"charset.exe \"\"", nullptr},
      {"charset.exe \"0 4\"", nullptr},
      {"charset.exe", nullptr},
      {"\"my tools\\charset.exe\" 0a extra", "SET0a00-0aFF.htm"},
      {"charset.exe\t\t05\t06", "SET0500-05FF.htm"},
      {"charset.exe \"07", "SET0700-07FF.htm"},
      {"charset.exe \"\"\"\"08", "SET0800-08FF.htm"},
  };
  fs::create_directory(dir / "my tools");
  fs::copy_file(dir / "charset.exe", dir / "my tools" / "charset.exe");
  for (const RawCase& c : cases) {
    Result r = Launch(c.commandLine);
    EXPECT_EQ(r.status, c.page == nullptr ? 1 : 0) << c.commandLine;
    if (c.page == nullptr) {
      EXPECT_EQ(r.out, kArgumentRequired) << c.commandLine;
      continue;
    }
    EXPECT_EQ(r.out, "") << c.commandLine;
    const std::string prefix = std::string(c.page).substr(3, 2);
    EXPECT_EQ(ReadFile(dir / c.page), ExpectedPage(prefix, std::stoi(prefix, nullptr, 16)))
        << c.commandLine;
    fs::remove(dir / c.page);
  }
}

TEST_F(RawCommandLine, QuotedBlankInThePrefixIsReported) {
  Result r = Launch("charset.exe \"0 \"");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("'$0 00' is not a valid integer value."), std::string::npos) << r.out;
}

TEST_F(RawCommandLine, PageHeldWithoutSharingGetsTheCreationMessage) {
  Result r = Launch("charset.exe 04", "SET0400-04FF.htm");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kCreationFailedCp850);
  EXPECT_EQ(ReadFile(dir / "SET0400-04FF.htm"), "");
}

// An editor, a virus scanner or the search indexer may hold the old page,
// sharing it for reading and writing; the page is replaced all the same.
TEST_F(RawCommandLine, PageHeldWithSharingIsReplaced) {
  WriteFile(dir / "SET0400-04FF.htm", std::string(30000, 'o'));
  Result r = Launch("charset.exe 04", "SET0400-04FF.htm", "shared");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ReadFile(dir / "SET0400-04FF.htm"), ReadGolden("SET0400-04FF.htm"));
}

}  // namespace
