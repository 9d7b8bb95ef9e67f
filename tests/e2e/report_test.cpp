// The failure report: a prefix that is no hexadecimal number, and the heap
// running out. Its two lines whole; the program named as its file is named,
// however it was started; the place named the place in the code where the
// failure was raised.
#include <sys/resource.h>
#include <unistd.h>

#include "tests/e2e/harness.h"

namespace {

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

// The program whose symbols say where its code's functions lie, and its
// setting: the program under test where it carries them, otherwise the same
// code built with the fault shim (the released programs are stripped).
struct Symbolic {
  std::string program;
  Setting setting;
};

class ReportPlace : public EndToEnd {
 protected:
  Symbolic WithSymbols() {
    if (!FunctionAt(Program(), CodeSection(ReadFile(Program())).begin).empty()) {
      return {Program(), Setting{}};
    }
    Setting faulty = Faulty({});
    if (!skipped && !FunctionAt(faulty.program, CodeSection(ReadFile(faulty.program)).begin).empty()) {
      return {faulty.program, faulty};
    }
    skipped = true;
    return {};
  }
};

// The offset names where the failure was raised, inside the function that
// raised it, the same on every run whatever address the system loads the
// program at: the conversion that failed, or the program's entry, which
// reports running out of memory. (The heap runs out at the program's first
// request of operator new, which the fault shim refuses.)
TEST_F(ReportPlace, IsInsideTheFunctionThatRaisedTheFailure) {
  Symbolic built = WithSymbols();
  if (skipped) GTEST_SKIP() << "no build of the program carries its symbols";
  const std::string first = ExpectReport(Run({"zz"}, built.setting), "$zz00");
  const std::string second = ExpectReport(Run({"zz"}, built.setting), "$zz00");
  EXPECT_EQ(first, second);
  ExpectInTheCode(first, built.program);
  ASSERT_FALSE(first.empty());
  const std::string converting = FunctionAt(built.program, std::stoull(first, nullptr, 16));
  EXPECT_NE(converting.find("13TextToInteger"), std::string::npos) << first << " lies in " << converting;

  // The heap, watched in the build with the fault shim, where that build
  // carries its symbols.
  Setting starved = Faulty({"FAULT_NEW_REFUSED=0"});
  if (skipped || kAddressSanitizer) return;
  if (FunctionAt(starved.program, CodeSection(ReadFile(starved.program)).begin).empty()) return;
  const std::string offset = ExpectReportOf(Run({"04"}, starved), "EOutOfMemory", "Out of memory.");
  ASSERT_FALSE(offset.empty());
  const std::string entry = FunctionAt(starved.program, std::stoull(offset, nullptr, 16));
  // The entry, or main where the build has put the entry's code into it.
  EXPECT_TRUE(entry.find("11CharsetMain") != std::string::npos || entry == "main" || entry == "_main")
      << offset << " lies in " << entry;
}

// Whichever request of operator new the heap refuses, the program ends
// through its report of running out of memory, whole, and status 1, leaving
// no page; never by abort. A request it does not make gives the run as it
// is without one.
TEST_F(EndToEnd, EveryRefusedRequestEndsInTheReport) {
  Setting counted = Faulty({"FAULT_LOG=" + (dir / "heap.txt").string()});
  if (skipped) GTEST_SKIP() << "no program with the fault shim";
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer keeps its own heap";
  for (const char* arg : {"04", "zz"}) {
    SCOPED_TRACE(std::string("argument ") + arg);
    Run({arg}, counted);
    int requests = 0;
    for (std::istringstream in(ReadFile(dir / "heap.txt")); !in.eof();) {
      std::string kind;
      in >> kind;
      requests += kind == "new";
      in.ignore(1000, '\n');
    }
    fs::remove(dir / "heap.txt");
    for (const std::string& name : Files()) fs::remove(dir / name);
    ASSERT_GT(requests, 0) << "the program asks for no memory, or the heap is not watched";
    for (int n = 0; n <= requests; ++n) {
      SCOPED_TRACE("request " + std::to_string(n) + " of " + std::to_string(requests) + " refused");
      Result r = Run({arg}, Faulty({"FAULT_NEW_REFUSED=" + std::to_string(n)}));
      if (n < requests) {
        ExpectInTheCode(ExpectReportOf(r, "EOutOfMemory", "Out of memory."), Faulty({}).program);
        EXPECT_TRUE(Files().empty());
      } else if (std::string(arg) == "04") {
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(ReadFile(dir / "SET0400-04FF.htm"), ReadGolden("SET0400-04FF.htm"));
      } else {
        ExpectReport(r, "$zz00");
      }
      for (const std::string& name : Files()) fs::remove(dir / name);
    }
  }
}

// With too little memory for its argument, the program ends through its
// report, status 1, not by abort (status 134 and a message on standard
// error). The limit is the least at which "charset 04" still writes its page,
// found here for this build; the argument then wants 128 KiB more. malloc is
// told to keep nothing in reserve, so no slack of its own hides the limit.
TEST_F(LinuxOnly, OutOfMemoryEndsInTheReport) {
  const char* emulator = std::getenv("CHARSET_EMULATOR");
  if (emulator != nullptr && *emulator != '\0') GTEST_SKIP() << "the emulator needs the memory";
  if (kAddressSanitizer)
    GTEST_SKIP() << "AddressSanitizer reserves more memory than any limit here";
  Setting starved;
  starved.environment = {"GLIBC_TUNABLES=glibc.malloc.top_pad=0:glibc.malloc.mmap_threshold=4096"};
  for (starved.dataLimit = 16384; starved.dataLimit < (64u << 20); starved.dataLimit += 4096) {
    Result r = Run({"04"}, starved);
    if (r.status == 0 && r.out.empty()) break;
  }
  ASSERT_LT(starved.dataLimit, 64u << 20) << "charset 04 never ran under a data size limit";
  EXPECT_EQ(ReadFile(dir / "SET0400-04FF.htm"), ReadGolden("SET0400-04FF.htm"));
  fs::remove(dir / "SET0400-04FF.htm");
  // 128 KiB, less its NUL: the longest single argument Linux passes on. A
  // dynamically linked program's start-up needs a few pages more on some
  // runs than on others (where the loader places things): 64 KiB more
  // leaves room for that, and still half of what the argument wants.
  starved.dataLimit += rlim_t{64} * 1024;
  Result r = Run({std::string(131071, '0')}, starved);
  ExpectInTheCode(ExpectReportOf(r, "EOutOfMemory", "Out of memory."));
  EXPECT_TRUE(Files().empty());
}

// Unpacked deep in a user's folders, the program still names itself whole.
TEST_F(EndToEnd, ReportFromADeepFolderNamesTheProgram) {
  fs::path deep = dir;
  for (char letter : std::string("abcdef")) deep /= std::string(50, letter);
  fs::create_directories(deep);
  const fs::path copy = deep / ModuleName();
  fs::copy_file(Program(), copy);
  ASSERT_GT(copy.string().size(), 300u);
  std::vector<std::string> argv = Starter(copy);
  argv.push_back("zz");
  ExpectReport(Spawn(argv), "$zz00");
}

TEST_F(LinuxOnly, ReportOfAVeryLongProgramNameIsShortened) {
  fs::path longName = dir / (std::string(240, 'c') + "harset");
  fs::copy_file(Program(), longName);
  std::vector<std::string> argv = Starter(longName);
  argv.push_back("zz");
  Result r = Spawn(argv);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.size(), 259u);
  const std::string head = "Exception EConvertError in module " + std::string(20, 'c');
  EXPECT_EQ(r.out.substr(0, head.size()), head);
  EXPECT_NE(r.out.find(".\r\n'$zz00' is not a valid integer value."), std::string::npos) << r.out;
}

struct StartedBy {
  const char* how;
  bool link;          // through a link named "other"
  const char* argv0;  // with this argv[0], if any
};

// Started by another name, through a link or with another argv[0] (as the
// shell's exec -a does), and where /proc is mounted or not (a chroot), the
// report names the program's own file.
TEST_F(LinuxOnly, ReportNamesTheProgramsFileHoweverItWasStarted) {
  const StartedBy ways[] = {{"by its path", false, nullptr},
                            {"through a link of another name", true, nullptr},
                            {"with another argv[0]", false, "other"},
                            {"with a Windows-like argv[0]", false, "/somewhere/else/charset.exe"}};
  fs::create_symlink(fs::absolute(Program()), dir / "other");
  for (bool proc : {true, false}) {
    for (const StartedBy& way : ways) {
      SCOPED_TRACE(std::string(way.how) + (proc ? "" : ", without /proc"));
      Setting setting;
      if (!proc) {
        if (geteuid() != 0) GTEST_SKIP() << "needs root, to unmount /proc for the program alone";
        if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reads /proc itself";
        setting.noProc = true;
      }
      if (way.argv0 != nullptr) setting.argv0 = way.argv0;
      std::vector<std::string> argv = Starter(way.link ? (dir / "other").string() : Program());
      if (way.argv0 != nullptr && argv.size() > 1) argv.insert(argv.end() - 1, {"-0", way.argv0});
      argv.push_back("zz");
      Result r = Spawn(argv, setting);
      if (r.status == kNoNamespace) GTEST_SKIP() << "no mount namespace can be made here";
      ExpectReport(r, "$zz00");
    }
  }
  EXPECT_EQ(Files(), std::vector<std::string>{"other"});
}

}  // namespace
