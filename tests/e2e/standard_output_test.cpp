// What the program says, and its status, for each argument and whatever its
// standard output is: a pipe, a pipe nobody reads any more, none at all. On
// Windows, the console program never shows a box; the windowed one shows its
// report in a box, and its messages too when it has no standard output.
#include "tests/e2e/harness.h"

namespace {

// An argument that is not two characters long is no block: the message, and
// no page, so that a script that goes on to open one stops.
TEST_F(EndToEnd, WrongArgumentGetsTheMessageAndFails) {
  std::vector<std::vector<std::string>> wrong = {
      {}, {"4"}, {"004"}, {"0x04"}, {""}, {std::string(300, '4')}, {"0 4"}};
  // Linux passes on far longer arguments than Windows does.
  if (!IsWindows()) wrong.push_back({std::string(100000, '0')});
  for (const std::vector<std::string>& args : wrong) {
    SCOPED_TRACE(args.empty() ? "no argument" : "'" + args[0].substr(0, 20) + "'");
    Result r = Run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kArgumentRequired);
  }
  EXPECT_TRUE(Files().empty());
}

enum class Output : std::uint8_t { kPipe, kReaderGone, kClosed };

struct OutputCase {
  const char* arg;
  int status;
  const char* said;  // what a pipe receives: "message", "report" or ""
};

// Every write to standard output may fail, or there may be no standard
// output at all: the program ends with its own status all the same, writes
// its page, and never writes its messages into the page.
TEST_F(EndToEnd, StatusAndPageWhateverStandardOutputIs) {
  const OutputCase cases[] = {{"", 1, "message"}, {"4", 1, "message"}, {"04", 0, ""}, {"zz", 1, "report"}};
  std::vector<Output> outputs = {Output::kPipe, Output::kReaderGone};
  // Linux alone lets a process start with its standard output closed; the
  // Windows programs without one are below.
  if (!IsWindows()) outputs.push_back(Output::kClosed);
  for (Output output : outputs) {
    for (const OutputCase& c : cases) {
      SCOPED_TRACE(std::string("standard output ") +
                   (output == Output::kPipe ? "a pipe" : output == Output::kReaderGone ? "a pipe with no reader" : "closed") +
                   ", argument '" + c.arg + "'");
      Setting setting;
      setting.readerGone = output == Output::kReaderGone;
      setting.closeStdout = output == Output::kClosed;
      std::vector<std::string> args;
      if (*c.arg != '\0') args.push_back(c.arg);
      Result r = Run(args, setting);
      if (output == Output::kPipe && std::string(c.said) == "report") {
        ExpectReport(r, "$zz00");
      } else if (output == Output::kPipe) {
        EXPECT_EQ(r.out, std::string(c.said) == "message" ? std::string(kArgumentRequired) : "");
      }
      EXPECT_EQ(r.status, c.status);
      if (c.status == 0) {
        EXPECT_EQ(ReadFile(dir / "SET0400-04FF.htm"), ReadGolden("SET0400-04FF.htm"));
        fs::remove(dir / "SET0400-04FF.htm");
      }
      EXPECT_TRUE(Files().empty());
    }
  }
}

// The Windows programs, started with a pipe or with no standard output at
// all (as Explorer starts them), their boxes kept by the fault shim and
// answered at once.
class WindowsOutput : public EndToEnd {
 protected:
  void SetUp() override {
    if (!IsWindows()) GTEST_SKIP() << "Windows only";
    EndToEnd::SetUp();
  }
  // The boxes shown, each as its caption, a line feed and its text.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> boxes;
    const std::string all = ReadFile(dir / "boxes.txt");
    for (std::size_t at = 0, end; (end = all.find('\0', at)) != std::string::npos; at = end + 1) {
      boxes.push_back(all.substr(at, end - at));
    }
    return boxes;
  }
};

struct WindowsCase {
  bool windowed;
  bool stdoutThere;
  const char* arg;  // "04" with a folder at the page's name: the creation message
  const char* out;  // what standard output receives
  const char* box;  // the box shown: its caption, a line feed and its text
};

TEST_F(WindowsOutput, ConsoleProgramNeverShowsABoxWindowedOneWhereItMust) {
  const std::string report = "Exception EConvertError in module charsetw.exe at XXXXXXXX.\r\n'$zz00' is not a valid integer value.";
  const std::string consoleReport = "Exception EConvertError in module charset.exe at XXXXXXXX.\r\n'$zz00' is not a valid integer value.";
  const std::string argument(kArgumentRequired);
  const std::string creation(kCreationFailedCp850);
  // A box reads the ANSI code page: the accented e is 0xE9 there.
  const std::string argumentBox = "charset\n" + argument.substr(0, argument.size() - 2);
  const std::string creationBox = "charset\nErreur en cr\xE9" "ation de fichier";
  const std::string reportBox = "Application Error\n" + report;
  const WindowsCase cases[] = {
      {false, true, "4", argument.c_str(), ""},
      {false, true, "04", creation.c_str(), ""},
      {false, true, "zz", consoleReport.c_str(), ""},
      {false, false, "4", "", ""},
      {false, false, "04", "", ""},
      {false, false, "zz", "", ""},
      {true, true, "4", argument.c_str(), ""},
      {true, true, "04", creation.c_str(), ""},
      {true, true, "zz", "", reportBox.c_str()},
      {true, false, "4", "", argumentBox.c_str()},
      {true, false, "04", "", creationBox.c_str()},
      {true, false, "zz", "", reportBox.c_str()},
  };
  for (const WindowsCase& c : cases) {
    const std::string name = c.windowed ? "charsetw.exe" : "charset.exe";
    SCOPED_TRACE(name + " " + c.arg + (c.stdoutThere ? ", standard output a pipe" : ", no standard output"));
    Setting s = Faulty({"FAULT_BOXES=" + (dir / "boxes.txt").string()}, c.windowed);
    if (skipped) GTEST_SKIP() << "no Windows programs with the fault shim";
    fs::create_directory(dir / "bin");
    fs::copy_file(s.program, dir / "bin" / name, fs::copy_options::overwrite_existing);
    fs::copy_file(std::getenv("RAW_LAUNCH"), dir / "bin" / "raw_launch.exe", fs::copy_options::overwrite_existing);
    if (std::string(c.arg) == "04") fs::create_directory(dir / "SET0400-04FF.htm");
    WriteFile(dir / "command-line.txt", "bin\\" + name + " " + c.arg);
    std::vector<std::string> argv = {"wine", (dir / "bin" / "raw_launch.exe").string()};
    if (!c.stdoutThere) argv.push_back("--no-stdout");
    argv.push_back("command-line.txt");
    Result r = Spawn(argv, s);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(WithoutOffset(r.out), c.out);
    const std::vector<std::string> boxes = Boxes();
    if (*c.box == '\0') {
      EXPECT_TRUE(boxes.empty()) << boxes.front();
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(WithoutOffset(boxes[0]), c.box);
    }
    fs::remove_all(dir / "SET0400-04FF.htm");
    fs::remove(dir / "boxes.txt");
    fs::remove(dir / "command-line.txt");
  }
}

}  // namespace
