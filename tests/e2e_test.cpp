// Runs the built program, Linux or Windows (under Wine), in a fresh folder and
// checks the exact bytes of the page, of standard output and the status.
// CHARSET_PROGRAM names the program; a name ending in .exe runs under Wine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "tests/expected_output.h"

namespace fs = std::filesystem;

namespace {

// The program under test; without one every test fails with this reason.
std::string Program() {
  const char* program = std::getenv("CHARSET_PROGRAM");
  if (program == nullptr) {
    ADD_FAILURE() << "CHARSET_PROGRAM names no program to test";
    return "charset-program-not-set";
  }
  return program;
}
bool IsWindows() {
  return Program().size() > 4 && Program().substr(Program().size() - 4) == ".exe";
}

struct Result {
  int status;
  std::string out;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class EndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/charset-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
  }
  // Set-up may have been skipped before the folder was made.
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
  }

  // Runs the program on these arguments in the test's folder. With
  // closeStdout the program starts with descriptor 1 closed.
  Result Run(const std::vector<std::string>& args, bool closeStdout = false) {
    std::vector<std::string> argv;
    if (IsWindows()) argv.push_back("wine");
    argv.push_back(Program());
    argv.insert(argv.end(), args.begin(), args.end());
    return Spawn(argv, closeStdout);
  }

  Result Spawn(const std::vector<std::string>& argv, bool closeStdout = false) {
    int pipeFds[2];
    EXPECT_EQ(pipe(pipeFds), 0);
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(127);
      int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
      if (closeStdout) {
        close(1);
      } else {
        dup2(pipeFds[1], 1);
      }
      close(pipeFds[0]);
      close(pipeFds[1]);
      std::vector<char*> args;
      args.reserve(argv.size() + 1);
      for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    close(pipeFds[1]);
    Result result{-1, ""};
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
      result.out.append(buffer, n);
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
  }

  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string ModuleName() const { return fs::path(Program()).filename(); }

  void ExpectReport(const Result& r, const std::string& cellText) {
    EXPECT_EQ(r.status, 1);
    std::string head = "Exception EConvertError in module " + ModuleName() + " at ";
    std::string tail = ".\n'" + cellText + "' is not a valid integer value.";
    // Every line feed of the report, the prefix's own included, goes out as CR LF.
    for (std::size_t at = 0; (at = tail.find('\n', at)) != std::string::npos; at += 2) {
      tail.insert(at, "\r");
    }
    ASSERT_EQ(r.out.size(), head.size() + 8 + tail.size()) << r.out;
    EXPECT_EQ(r.out.substr(0, head.size()), head);
    EXPECT_TRUE(std::regex_match(r.out.substr(head.size(), 8), std::regex("[0-9A-F]{8}")));
    EXPECT_EQ(r.out.substr(head.size() + 8), tail);
  }

  fs::path dir;
};

TEST_F(EndToEnd, WritesTheGoldenPagesSilently) {
  for (std::string name : {"SET0400-04FF.htm", "SET0a00-0aFF.htm"}) {
    Result r = Run({name.substr(3, 2)});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadFile(dir / name), ReadGolden(name)) << name;
  }
  EXPECT_EQ(Files(), (std::vector<std::string>{"SET0400-04FF.htm", "SET0a00-0aFF.htm"}));
}

TEST_F(EndToEnd, PagesOfOtherBlocksHaveTheirLength) {
  for (auto [prefix, block] : {std::pair{"00", 0x00}, {"FF", 0xFF}, {"D8", 0xD8}}) {
    Result r = Run({prefix});
    EXPECT_EQ(r.status, 0);
    std::string page = ReadFile(dir / PageName(prefix));
    EXPECT_EQ(page.size(), ExpectedPageLength(block)) << prefix;
  }
}

TEST_F(EndToEnd, FurtherArgumentsAreIgnored) {
  Result r = Run({"04", "extra"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Files(), std::vector<std::string>{"SET0400-04FF.htm"});
}

TEST_F(EndToEnd, WrongArgumentGetsTheMessageAndStatusZero) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"4"}, {"004"}, {""}, {std::string(300, '4')}, {"0 4"}}) {
    Result r = Run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kArgumentRequired);
  }
  EXPECT_TRUE(Files().empty());
}

TEST_F(EndToEnd, ReplacesAnExistingPage) {
  WriteFile(dir / "SET0400-04FF.htm", std::string(30000, 'o'));
  EXPECT_EQ(Run({"04"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "SET0400-04FF.htm"), ReadGolden("SET0400-04FF.htm"));
}

TEST_F(EndToEnd, FolderNamedLikeThePageGetsTheCreationMessage) {
  fs::create_directory(dir / "SET0400-04FF.htm");
  Result r = Run({"04"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kCreationFailed);
  EXPECT_TRUE(fs::is_directory(dir / "SET0400-04FF.htm"));
}

TEST_F(EndToEnd, FullDiskGetsTheWriteMessageAndLeavesNoPage) {
  fs::create_symlink("/dev/full", dir / "SET0400-04FF.htm");
  Result r = Run({"04"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kWriteFailed);
  // What is left, if anything, is the link itself, not a partial page.
  EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(dir / "SET0400-04FF.htm")));
}

TEST_F(EndToEnd, BadPrefixIsReportedAndTouchesNoFile) {
  WriteFile(dir / "SETzz00-zzFF.htm", "an older page");
  ExpectReport(Run({"zz"}), "$zz00");
  EXPECT_EQ(ReadFile(dir / "SETzz00-zzFF.htm"), "an older page");
  for (auto [prefix, cell] : {std::pair{" 4", "$ 400"},
                              {"*1", "$*100"},
                              {"-1", "$-100"},
                              {"+1", "$+100"},
                              {"4 ", "$4 00"},
                              {"0x", "$0x00"}}) {
    ExpectReport(Run({prefix}), cell);
  }
  EXPECT_EQ(Files(), std::vector<std::string>{"SETzz00-zzFF.htm"});
}

// Linux alone lets a process start with standard output closed, and hands
// over bytes that are no text in the locale unchanged.
class LinuxOnly : public EndToEnd {
 protected:
  void SetUp() override {
    if (IsWindows()) GTEST_SKIP() << "Linux only";
    EndToEnd::SetUp();
  }
};

TEST_F(LinuxOnly, ClosedStandardOutputNeverReachesThePage) {
  EXPECT_EQ(Run({"04"}, true).status, 0);
  EXPECT_EQ(ReadFile(dir / "SET0400-04FF.htm"), ReadGolden("SET0400-04FF.htm"));
  EXPECT_EQ(Run({"4"}, true).status, 0);
  EXPECT_EQ(Run({"zz"}, true).status, 1);
  EXPECT_EQ(Files(), std::vector<std::string>{"SET0400-04FF.htm"});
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

TEST_F(LinuxOnly, HugeArgumentGetsTheMessage) {
  Result r = Run({std::string(100000, '0')});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kArgumentRequired);
  EXPECT_TRUE(Files().empty());
}

TEST_F(LinuxOnly, ReportOfAVeryLongProgramNameIsShortened) {
  fs::path longName = dir / (std::string(240, 'c') + "harset");
  fs::copy_file(Program(), longName);
  Result r = Spawn({longName, "zz"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.size(), 259u);
  const std::string head = "Exception EConvertError in module " + std::string(20, 'c');
  EXPECT_EQ(r.out.substr(0, head.size()), head);
  EXPECT_NE(r.out.find(".\r\n'$zz00' is not a valid integer value."), std::string::npos) << r.out;
}

TEST_F(LinuxOnly, NonAsciiPrefixIsReported) {
  ExpectReport(Run({"\xe9\xe9"}),
               "$\xe9\xe9"
               "00");
  ExpectReport(Run({"\x01\x1f"}),
               "$\x01\x1f"
               "00");
  ExpectReport(Run({"/."}), "$/.00");
  EXPECT_EQ(Run({"\xc3\xa9"}).status, 1);
  EXPECT_TRUE(Files().empty());
}

}  // namespace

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

  Result Launch(const std::string& commandLine, const std::string& held = "") {
    WriteFile(dir / "command-line.txt", commandLine);
    std::vector<std::string> argv = {"wine", launcher, "command-line.txt"};
    if (!held.empty()) argv.push_back(held);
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
    EXPECT_EQ(r.status, 0) << c.commandLine;
    if (c.page == nullptr) {
      EXPECT_EQ(r.out, kArgumentRequired) << c.commandLine;
      continue;
    }
    EXPECT_EQ(r.out, "") << c.commandLine;
    EXPECT_EQ(ReadFile(dir / c.page).size(),
              ExpectedPageLength(std::stoi(std::string(c.page).substr(3, 2), nullptr, 16)))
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
  EXPECT_EQ(r.out, kCreationFailed);
  EXPECT_EQ(ReadFile(dir / "SET0400-04FF.htm"), "");
}

}  // namespace
