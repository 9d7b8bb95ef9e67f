// Runs the built program, Linux or Windows (under Wine), in a fresh folder and
// checks the exact bytes of the page, of standard output and the status.
// CHARSET_PROGRAM names the program; a name ending in .exe runs under Wine,
// any other under CHARSET_EMULATOR when that names one (qemu-user for a
// program built for another processor).
#include <elf.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/expected_output.h"

namespace fs = std::filesystem;

namespace {

// Built with AddressSanitizer, by g++ or by clang.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The program under test; without one every test fails with this reason.
std::string Program() {
  const char* program = std::getenv("CHARSET_PROGRAM");
  if (program == nullptr) {
    ADD_FAILURE() << "CHARSET_PROGRAM names no program to test";
    return "charset-program-not-set";
  }
  return program;
}
bool IsWindowsProgram(const std::string& program) {
  return program.size() > 4 && program.substr(program.size() - 4) == ".exe";
}
bool IsWindows() { return IsWindowsProgram(Program()); }

// The Windows programs write the accented e in the console's code page, the
// Linux ones in UTF-8.
std::string_view CreationFailed() { return IsWindows() ? kCreationFailedCp850 : kCreationFailed; }
std::string_view WriteFailed() { return IsWindows() ? kWriteFailedCp850 : kWriteFailed; }

// The words that start a program: Wine for a Windows one, the emulator for
// one built for another processor, nothing for a native one.
std::vector<std::string> Starter(const std::string& program) {
  std::vector<std::string> words;
  if (IsWindowsProgram(program)) {
    words.push_back("wine");
  } else if (const char* emulator = std::getenv("CHARSET_EMULATOR")) {
    std::istringstream in(emulator);
    for (std::string word; in >> word;) words.push_back(word);
  }
  words.push_back(program);
  return words;
}

// The status of a child that could not make the mount namespace it was
// asked for (a container may forbid it).
constexpr int kNoNamespace = 126;

struct Result {
  int status;  // -1 when a signal ended the program
  std::string out;
};

// Where the program's code lies, as offsets from the start of its image, read
// from the program file's own headers: the .text section of an ELF or a PE
// file. Empty when the file is neither.
struct Span {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
};

template <typename T>
T Read(const std::string& file, std::uint64_t at) {
  T value{};
  std::string bytes = file.substr(at, sizeof value);  // throws past the end
  if (bytes.size() == sizeof value) std::memcpy(&value, bytes.data(), sizeof value);
  return value;
}

// The .text section of an ELF file of either class: Elf32_* for 32-bit ARM,
// Elf64_* for the others.
template <typename Ehdr, typename Phdr, typename Shdr>
Span ElfCodeSection(const std::string& file) {
  Span text;
  const auto header = Read<Ehdr>(file, 0);
  // The image starts where the segment holding the ELF header is loaded.
  std::uint64_t base = 0;
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    const auto segment = Read<Phdr>(file, header.e_phoff + std::uint64_t{i} * header.e_phentsize);
    if (segment.p_type == PT_LOAD && segment.p_offset == 0) base = segment.p_vaddr;
  }
  const auto names =
      Read<Shdr>(file, header.e_shoff + std::uint64_t{header.e_shstrndx} * header.e_shentsize);
  for (unsigned i = 0; i < header.e_shnum; ++i) {
    const auto section = Read<Shdr>(file, header.e_shoff + std::uint64_t{i} * header.e_shentsize);
    if (file.compare(names.sh_offset + section.sh_name, 6, std::string(".text\0", 6)) == 0) {
      text = {section.sh_addr - base, std::uint64_t{section.sh_addr} + section.sh_size - base};
    }
  }
  return text;
}

Span CodeSection(const std::string& file) {
  Span text;
  if (file.compare(0, SELFMAG, ELFMAG) == 0) {
    if (file.size() > EI_CLASS && file[EI_CLASS] == ELFCLASS32) {
      text = ElfCodeSection<Elf32_Ehdr, Elf32_Phdr, Elf32_Shdr>(file);
    } else {
      text = ElfCodeSection<Elf64_Ehdr, Elf64_Phdr, Elf64_Shdr>(file);
    }
  } else if (file.compare(0, 2, "MZ") == 0) {
    // Section addresses in a PE file are already offsets in the image.
    const auto pe = Read<std::uint32_t>(file, 0x3C);
    const auto sections = Read<std::uint16_t>(file, pe + 6);
    const std::uint64_t table = pe + 24 + Read<std::uint16_t>(file, pe + 20);
    for (unsigned i = 0; i < sections; ++i) {
      const std::uint64_t at = table + std::uint64_t{40} * i;
      if (file.compare(at, 8, std::string(".text\0\0\0", 8)) == 0) {
        const auto size = Read<std::uint32_t>(file, at + 8);
        const auto address = Read<std::uint32_t>(file, at + 12);
        text = {address, std::uint64_t{address} + size};
      }
    }
  }
  return text;
}

// How the program is started, beside its arguments.
struct Setting {
  bool closeStdout = false;  // descriptor 1 closed
  bool readerGone = false;   // standard output a pipe nobody reads any more
  rlim_t fileSizeLimit = RLIM_INFINITY;
  rlim_t dataLimit = RLIM_INFINITY;      // data segment and heap, in bytes
  std::string argv0;                     // the name the program is started by, if not its path
  std::vector<std::string> environment;  // NAME=value, added to the test's own
  uid_t user = 0;                        // run as this user (and group), when not 0
  mode_t umask = 022;
  std::string folder;     // where it runs, within the test's folder
  bool terminal = false;  // standard input, output and error a terminal
  bool noProc = false;    // /proc not mounted, as in a chroot
  std::string program;    // another build of the program, if not Program()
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

  // Runs the program on these arguments in the test's folder.
  Result Run(const std::vector<std::string>& args, const Setting& setting = {}) {
    std::vector<std::string> argv = Starter(setting.program.empty() ? Program() : setting.program);
    // An emulator takes the program's argv[0] as an option of its own.
    if (!setting.argv0.empty() && argv.size() > 1)
      argv.insert(argv.end() - 1, {"-0", setting.argv0});
    argv.insert(argv.end(), args.begin(), args.end());
    return Spawn(argv, setting);
  }

  // A program that hangs is ended by SIGALRM after two minutes, so the test
  // fails instead of waiting for ever.
  Result Spawn(const std::vector<std::string>& argv, const Setting& setting = {}) {
    int pipeFds[2];
    EXPECT_EQ(pipe(pipeFds), 0);
    if (setting.readerGone) close(pipeFds[0]);
    int terminal = -1;
    int terminalSide = -1;
    if (setting.terminal) {
      EXPECT_EQ(openpty(&terminal, &terminalSide, nullptr, nullptr, nullptr), 0);
    }
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir((dir / setting.folder).c_str()) != 0) _exit(127);
      int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
      if (setting.closeStdout) {
        close(1);
      } else {
        dup2(pipeFds[1], 1);
      }
      if (!setting.readerGone) close(pipeFds[0]);
      close(pipeFds[1]);
      if (setting.terminal) {
        // A session of its own with the terminal as its console, as a shell
        // in a terminal window starts a program.
        setsid();
        ioctl(terminalSide, TIOCSCTTY, 0);
        for (int fd = 0; fd <= 2; ++fd) dup2(terminalSide, fd);
        close(terminalSide);
        close(terminal);
      }
      if (setting.noProc) {
        // A mount namespace of its own, where /proc is an empty folder.
        // /proc's own mount is made private first, so that nothing mounted
        // on it reaches the machine's (in a chroot "/" is no mount at all).
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/proc", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
          _exit(kNoNamespace);
        }
      }
      if (setting.user != 0 &&
          (setgroups(0, nullptr) != 0 || setgid(setting.user) != 0 || setuid(setting.user) != 0)) {
        _exit(125);
      }
      // As a shell leaves them: a test runner may have ignored SIGPIPE. Wine,
      // standing in for Windows, where a file size limit is an error code as
      // a full disk is, would be killed by SIGXFSZ itself.
      static_cast<void>(signal(SIGPIPE, SIG_DFL));
      static_cast<void>(signal(SIGXFSZ, IsWindows() ? SIG_IGN : SIG_DFL));
      rlimit limit = {setting.fileSizeLimit, setting.fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
      limit = {setting.dataLimit, setting.dataLimit};
      setrlimit(RLIMIT_DATA, &limit);
      for (const std::string& variable : setting.environment) {
        putenv(const_cast<char*>(variable.c_str()));
      }
      umask(setting.umask);
      alarm(120);
      std::vector<char*> args;
      args.reserve(argv.size() + 1);
      for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
      args.push_back(nullptr);
      if (!setting.argv0.empty()) args[0] = const_cast<char*>(setting.argv0.c_str());
      execvp(argv[0].c_str(), args.data());
      _exit(127);
    }
    close(pipeFds[1]);
    Result result{-1, ""};
    char buffer[4096];
    int status = 0;
    if (setting.terminal) {
      close(terminalSide);
      result.out = ReadTerminal(terminal, pid, &status);
      close(terminal);
      close(pipeFds[0]);
    } else {
      if (!setting.readerGone) {
        for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
          result.out.append(buffer, n);
        close(pipeFds[0]);
      }
      waitpid(pid, &status, 0);
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
  }

  // Everything the terminal received until the program ended and nothing
  // more came for a moment. (Wine's server may hold the terminal open after
  // the program is gone, so its closing is not waited for.)
  static std::string ReadTerminal(int terminal, pid_t pid, int* status) {
    std::string received;
    bool ended = false;
    for (;;) {
      pollfd ready = {terminal, POLLIN, 0};
      if (poll(&ready, 1, 300) > 0) {
        char buffer[4096];
        ssize_t n = read(terminal, buffer, sizeof buffer);
        if (n <= 0) break;  // every holder of the terminal has closed it
        received.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      if (ended) break;
      ended = waitpid(pid, status, WNOHANG) == pid;
    }
    if (!ended) waitpid(pid, status, 0);
    return received;
  }

  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string ModuleName() const { return fs::path(Program()).filename(); }

  // A device that is always full, as /dev/full is. Root gets one of its own
  // in the test's folder, so that a fault that removes or replaces what the
  // page's name leads to cannot take the machine's own; where root may make
  // no device (a container), and for anyone else, who cannot remove it, the
  // machine's serves.
  std::string FullDevice() {
    const fs::path full = dir / "dev" / "full";
    if (geteuid() != 0) return "/dev/full";
    fs::create_directories(full.parent_path());
    if (!fs::exists(full) && mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
      return "/dev/full";
    }
    return full;
  }

  // Checks the two lines of the report of a conversion failure; returns the
  // offset it names.
  std::string ExpectReport(const Result& r, const std::string& cellText) {
    return ExpectReportOf(r, "EConvertError", "'" + cellText + "' is not a valid integer value.");
  }
  std::string ExpectReportOf(const Result& r, const std::string& className,
                             const std::string& message) {
    EXPECT_EQ(r.status, 1);
    std::string head = "Exception " + className + " in module " + ModuleName() + " at ";
    std::string tail = ".\n" + message;
    // Every line feed of the report, the prefix's own included, goes out as CR LF.
    for (std::size_t at = 0; (at = tail.find('\n', at)) != std::string::npos; at += 2) {
      tail.insert(at, "\r");
    }
    EXPECT_EQ(r.out.size(), head.size() + 8 + tail.size()) << r.out;
    if (r.out.size() != head.size() + 8 + tail.size()) return "";
    EXPECT_EQ(r.out.substr(0, head.size()), head);
    EXPECT_TRUE(std::regex_match(r.out.substr(head.size(), 8), std::regex("[0-9A-F]{8}")));
    EXPECT_EQ(r.out.substr(head.size() + 8), tail);
    return r.out.substr(head.size(), 8);
  }
  // A report's offset lies inside the program's own code.
  void ExpectInTheCode(const std::string& offset) {
    const Span code = CodeSection(ReadFile(Program()));
    ASSERT_LT(code.begin, code.end) << "no code section found in " << Program();
    ASSERT_FALSE(offset.empty());
    const std::uint64_t at = std::stoull(offset, nullptr, 16);
    EXPECT_GE(at, code.begin) << offset;
    EXPECT_LT(at, code.end) << offset;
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

// No page comes of it, so a script that goes on to open one must stop.
TEST_F(EndToEnd, WrongArgumentGetsTheMessageAndFails) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"4"}, {"004"}, {"0x04"}, {""}, {std::string(300, '4')}, {"0 4"}}) {
    Result r = Run(args);
    EXPECT_EQ(r.status, 1);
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
  EXPECT_EQ(r.out, CreationFailed());
  EXPECT_TRUE(fs::is_directory(dir / "SET0400-04FF.htm"));
}

// The page name leads to a full device: nothing is written anywhere, and the
// link, which is the user's, and the device stay as they were. The removal
// of a partial page is seen under a file size limit, below.
TEST_F(EndToEnd, FullDiskGetsTheWriteMessageAndTouchesNothingElse) {
  const std::string full = FullDevice();
  fs::create_symlink(full, dir / "SET0400-04FF.htm");
  Result r = Run({"04"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, WriteFailed());
  EXPECT_TRUE(fs::is_symlink(dir / "SET0400-04FF.htm"));
  EXPECT_TRUE(fs::is_character_file(full));
}

// The page goes out in blocks of 128 bytes, and the system may take only
// part of one: a limit at the first byte, inside the second block, on a
// block's edge and ten bytes short of the whole page.
TEST_F(EndToEnd, FileSizeLimitGetsTheWriteMessageAndLeavesNoPage) {
  // Under Wine the limit would reach a wineserver the program starts: have
  // one running first, outside the limit (it stays a few seconds).
  if (IsWindows()) Run({"4"});
  for (rlim_t bytes : {rlim_t{1}, rlim_t{129}, rlim_t{8192}, rlim_t{ExpectedPageLength(4) - 10}}) {
    SCOPED_TRACE("limit " + std::to_string(bytes));
    Setting limited;
    limited.fileSizeLimit = bytes;
    Result r = Run({"04"}, limited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, WriteFailed());
    EXPECT_TRUE(Files().empty());
    for (const std::string& name : Files()) fs::remove(dir / name);
  }
}

// Every write to standard output fails; the program ends with its own status
// all the same, and makes no page of a bad prefix.
TEST_F(EndToEnd, ReaderGoneStillEndsWithTheProgramsStatus) {
  Setting gone;
  gone.readerGone = true;
  for (auto [arg, status] : {std::pair{"4", 1}, {"zz", 1}, {"04", 0}}) {
    EXPECT_EQ(Run({arg}, gone).status, status) << arg;
  }
  EXPECT_EQ(Files(), std::vector<std::string>{"SET0400-04FF.htm"});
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

// The offset names where the conversion failed inside the program's code,
// the same on every run whatever address the system loads the program at.
TEST_F(EndToEnd, ReportNamesTheSamePlaceInTheProgramsCodeEachRun) {
  const std::string first = ExpectReport(Run({"zz"}), "$zz00");
  const std::string second = ExpectReport(Run({"zz"}), "$zz00");
  EXPECT_EQ(first, second);
  ExpectInTheCode(first);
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
  Setting closed;
  closed.closeStdout = true;
  EXPECT_EQ(Run({"04"}, closed).status, 0);
  EXPECT_EQ(ReadFile(dir / "SET0400-04FF.htm"), ReadGolden("SET0400-04FF.htm"));
  EXPECT_EQ(Run({"4"}, closed).status, 1);
  EXPECT_EQ(Run({"zz"}, closed).status, 1);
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

// The page is opened for reading and writing, which never waits for a
// reader the way opening a FIFO for writing alone does.
TEST_F(LinuxOnly, FifoAtThePageNameDoesNotHang) {
  ASSERT_EQ(mkfifo((dir / "SET0400-04FF.htm").c_str(), 0666), 0);
  Result r = Run({"04"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
}

// Started by another name, through a link or with another argv[0] (as the
// shell's exec -a does), the report names the program's own file.
TEST_F(LinuxOnly, ReportNamesTheProgramsFileNotTheNameItWasStartedBy) {
  fs::create_symlink(fs::absolute(Program()), dir / "other");
  std::vector<std::string> argv = Starter((dir / "other").string());
  argv.push_back("zz");
  ExpectReport(Spawn(argv), "$zz00");
  Setting renamed;
  renamed.argv0 = "other";
  ExpectReport(Run({"zz"}, renamed), "$zz00");
  renamed.argv0 = "/somewhere/else/charset.exe";
  ExpectReport(Run({"zz"}, renamed), "$zz00");
  EXPECT_EQ(Files(), std::vector<std::string>{"other"});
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

TEST_F(LinuxOnly, HugeArgumentGetsTheMessage) {
  Result r = Run({std::string(100000, '0')});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kArgumentRequired);
  EXPECT_TRUE(Files().empty());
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

// What a person reads in a terminal: the bytes rendered as a terminal
// renders them (a CR goes back to the start of the line, escape sequences
// draw nothing, a UTF-8 character fills one cell), one line a row, with the
// rows after the last text left out.
std::string Screen(const std::string& bytes) {
  std::vector<std::vector<std::string>> rows(1);
  std::size_t column = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      i += 2;  // a control sequence, up to its final byte
      while (i < bytes.size() && (bytes[i] < 0x40 || bytes[i] > 0x7E)) ++i;
      ++i;
      continue;
    }
    if (c == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == ']') {
      i += 2;  // an operating system command, up to BEL or ESC backslash
      while (i < bytes.size() && bytes[i] != '\a' && bytes[i] != 0x1B) ++i;
      i += i < bytes.size() && bytes[i] == 0x1B ? 2 : 1;
      continue;
    }
    if (c == '\r') {
      column = 0;
      ++i;
      continue;
    }
    if (c == '\n') {
      rows.emplace_back();
      ++i;
      continue;
    }
    std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    std::vector<std::string>& row = rows.back();
    if (row.size() <= column) row.resize(column + 1, " ");
    row[column++] = bytes.substr(i, length);
    i += length;
  }
  while (rows.size() > 1 && rows.back().empty()) rows.pop_back();
  std::string shown;
  for (const auto& row : rows) {
    if (!shown.empty()) shown += "\n";
    for (const std::string& cell : row) shown += cell;
  }
  return shown;
}

// The report's offset, which depends on the build, as eight X.
std::string WithoutOffset(const std::string& text) {
  static const std::regex offset(" at [0-9A-F]{8}\\.");
  return std::regex_replace(text, offset, " at XXXXXXXX.");
}

struct ConsoleCase {
  std::vector<std::string> args;
  const char* page;  // what is at the page's name beforehand, if anything
  int status;
  const char* screen;
};

// Every message as a person reads it in a terminal, the accented letters
// included: the Linux programs' UTF-8 as a UTF-8 terminal shows it, the
// Windows ones' code page 850 as Wine's console shows it there.
TEST_F(EndToEnd, MessagesReadAsTheyShouldInATerminal) {
  const ConsoleCase cases[] = {
      {{}, nullptr, 1, "Une valeur hexa comprise entre 00 et FF est requise."},
      {{"4"}, nullptr, 1, "Une valeur hexa comprise entre 00 et FF est requise."},
      {{"04"}, "folder", 1, "Erreur en cr\u00e9ation de fichier"},
      {{"04"}, "full", 1, "Erreur en \u00e9criture de fichier"},
      {{"zz"},
       nullptr,
       1,
       "Exception EConvertError in module @ at XXXXXXXX.\n'$zz00' is not a valid integer value."},
      {{"04"}, nullptr, 0, ""},
  };
  Setting terminal;
  terminal.terminal = true;
  // A terminal of today reads UTF-8, and Wine writes for it in the locale's.
  terminal.environment = {"LC_ALL=C.UTF-8"};
  for (const ConsoleCase& c : cases) {
    std::string args;
    for (const std::string& arg : c.args) args += " " + arg;
    SCOPED_TRACE("charset" + args);
    const fs::path page = dir / "SET0400-04FF.htm";
    if (c.page != nullptr && std::string(c.page) == "folder") fs::create_directory(page);
    if (c.page != nullptr && std::string(c.page) == "full") fs::create_symlink(FullDevice(), page);
    std::string screen = c.screen;
    if (std::size_t at = screen.find('@'); at != std::string::npos)
      screen.replace(at, 1, ModuleName());
    Result r = Run(c.args, terminal);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(WithoutOffset(Screen(r.out)), screen) << testing::PrintToString(r.out);
    fs::remove_all(page);
  }
}

// Linux: a user other than root, who cannot pass over a file's permissions.
// The suite runs as root and as an ordinary user (tests/as_user.sh); these
// cases need root, to be two users, one after the other.
class OrdinaryUser : public EndToEnd {
 protected:
  static constexpr uid_t kUser = 4242;   // runs the program
  static constexpr uid_t kOther = 4343;  // made a page before
  void SetUp() override {
    if (IsWindows()) GTEST_SKIP() << "Linux only";
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to be two users";
    EndToEnd::SetUp();
    fs::permissions(dir, static_cast<fs::perms>(0755));
    // A copy the user may run, wherever the build lies (a folder only root
    // may enter, as a package build's is).
    fs::create_directory(dir / "program");
    program = dir / "program" / fs::path(Program()).filename();
    fs::copy_file(Program(), program);
    fs::permissions(program, static_cast<fs::perms>(0755));
  }
  // A folder in the test's, with this owner and mode.
  void Folder(const std::string& name, uid_t owner, unsigned mode) {
    fs::create_directory(dir / name);
    EXPECT_EQ(chown((dir / name).c_str(), owner, owner), 0);
    EXPECT_EQ(chmod((dir / name).c_str(), mode), 0);
  }
  void Page(const fs::path& path, uid_t owner, unsigned mode, const std::string& bytes) {
    WriteFile(path, bytes);
    EXPECT_EQ(chown(path.c_str(), owner, owner), 0);
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
  }
  Setting AsUser(const std::string& folder) {
    Setting setting;
    setting.user = kUser;
    setting.folder = folder;
    setting.program = program;
    return setting;
  }
  fs::path program;
};

// 0666 less the umask, whatever the umask, 000 and 777 included; the page
// belongs to whoever ran the program.
TEST_F(OrdinaryUser, NewPageModeIsWhatTheUmaskLeaves) {
  Folder("mine", kUser, 0755);
  for (auto [mask, mode] : {std::pair{000, 0666},
                            {002, 0664},
                            {022, 0644},
                            {027, 0640},
                            {077, 0600},
                            {0277, 0400},
                            {0777, 0000}}) {
    SCOPED_TRACE("umask " + std::to_string(mask));
    Setting setting = AsUser("mine");
    setting.umask = static_cast<mode_t>(mask);
    Result r = Run({"04"}, setting);
    EXPECT_EQ(r.status, 0);
    const fs::path page = dir / "mine" / "SET0400-04FF.htm";
    struct stat st = {};
    ASSERT_EQ(stat(page.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, static_cast<mode_t>(mode));
    EXPECT_EQ(st.st_uid, kUser);
    EXPECT_EQ(ReadFile(page), ReadGolden("SET0400-04FF.htm"));
    fs::remove(page);
  }
}

struct Ownership {
  const char* what;
  uid_t folderOwner;
  unsigned folderMode;
  uid_t pageOwner;  // 0: no page there before
  unsigned pageMode;
  bool replaced;  // the page is written; otherwise the creation message
};

// A page is replaced in place, as the user may write it: it keeps its owner
// and mode. What the user may not write is left as it was, never removed and
// made anew, even in a folder where the user could do that.
TEST_F(OrdinaryUser, PagesAndFoldersOfOthersAreTakenAsTheirRightsSay) {
  constexpr uid_t kUserId = kUser;
  constexpr uid_t kOtherId = kOther;
  const Ownership cases[] = {
      {"another user's page that all may write, in a shared folder", 0, 0777, kOtherId, 0666, true},
      {"another user's page, in a shared folder", 0, 0777, kOtherId, 0644, false},
      {"another user's page, in a sticky folder such as /tmp", 0, 01777, kOtherId, 0644, false},
      {"the user's own page, in a sticky folder", 0, 01777, kUserId, 0600, true},
      {"the user's own read-only page", kUserId, 0755, kUserId, 0444, false},
      {"the user's own folder, made read-only", kUserId, 0555, 0, 0, false},
      {"a folder of root's", 0, 0755, 0, 0, false},
      {"a folder the user may not enter", kOtherId, 0700, 0, 0, false},
  };
  int n = 0;
  for (const Ownership& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = "case" + std::to_string(++n);
    Folder(folder, c.folderOwner, c.folderMode);
    const fs::path page = dir / folder / "SET0400-04FF.htm";
    if (c.pageOwner != 0) Page(page, c.pageOwner, c.pageMode, "their page");
    Result r = Run({"04"}, AsUser(folder));
    if (c.replaced) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(ReadFile(page), ReadGolden("SET0400-04FF.htm"));
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, CreationFailed());
      if (c.pageOwner != 0) {
        EXPECT_EQ(ReadFile(page), "their page");
      } else {
        EXPECT_FALSE(fs::exists(fs::symlink_status(page)));
      }
    }
    if (c.pageOwner != 0) {
      struct stat st = {};
      ASSERT_EQ(stat(page.c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, c.pageOwner);
      EXPECT_EQ(st.st_mode & 07777, c.pageMode);
    }
  }
}

// The page's name is a link the user made: the page is written where it
// leads, and the link stays. Should the write fail, no part of the page is
// left under either name, and the link is left as it was.
TEST_F(LinuxOnly, PageNameThatIsALink) {
  fs::create_directory(dir / "elsewhere");
  const fs::path page = dir / "SET0400-04FF.htm";
  const fs::path target = dir / "elsewhere" / "page.htm";
  fs::create_symlink("elsewhere/page.htm", page);

  EXPECT_EQ(Run({"04"}).status, 0);
  EXPECT_TRUE(fs::is_symlink(page));
  EXPECT_EQ(ReadFile(target), ReadGolden("SET0400-04FF.htm"));

  Setting limited;
  limited.fileSizeLimit = 8192;
  for (bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "leading to an older page" : "leading to no file yet");
    if (!existing) fs::remove(target);
    Result r = Run({"04"}, limited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, WriteFailed());
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(fs::is_symlink(page));
    EXPECT_EQ(fs::read_symlink(page), "elsewhere/page.htm");
  }
  EXPECT_EQ(Files(), (std::vector<std::string>{"SET0400-04FF.htm", "elsewhere"}));
}

// A page that is also known by another name (a hard link) keeps nothing of a
// failed write under that name either.
TEST_F(LinuxOnly, PageWithASecondNameKeepsNoPartOfAFailedWrite) {
  const fs::path page = dir / "SET0400-04FF.htm";
  WriteFile(page, "an older page");
  fs::create_hard_link(page, dir / "copy.htm");
  Setting limited;
  limited.fileSizeLimit = 8192;
  Result r = Run({"04"}, limited);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, WriteFailed());
  EXPECT_EQ(Files(), std::vector<std::string>{"copy.htm"});
  EXPECT_EQ(ReadFile(dir / "copy.htm"), "");
}

// Where /proc is not mounted, the report still names the program's own file,
// however it was started.
TEST_F(LinuxOnly, ReportWithoutProcNamesTheProgram) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to unmount /proc for the program alone";
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reads /proc itself";
  Setting noProc;
  noProc.noProc = true;
  Result first = Run({"zz"}, noProc);
  if (first.status == kNoNamespace) GTEST_SKIP() << "no mount namespace can be made here";
  ExpectReport(first, "$zz00");
  noProc.argv0 = "other";
  ExpectReport(Run({"zz"}, noProc), "$zz00");
  noProc.argv0.clear();
  fs::create_symlink(fs::absolute(Program()), dir / "other");
  std::vector<std::string> argv = Starter((dir / "other").string());
  argv.push_back("zz");
  ExpectReport(Spawn(argv, noProc), "$zz00");
}

// A file system that takes part of a write, or reports a failure only when
// the file is closed (FUSE, NFS, quotas), played by a shim preloaded into the
// program as dynamically linked (tests/short_io_shim.cpp).
class FileSystems : public LinuxOnly {
 protected:
  void SetUp() override {
    LinuxOnly::SetUp();
    if (IsSkipped()) return;
    const char* program = std::getenv("CHARSET_DYNAMIC_PROGRAM");
    const char* shim = std::getenv("CHARSET_SHIM");
    if (program == nullptr || shim == nullptr) GTEST_SKIP() << "no dynamic program and shim";
    setting.program = program;
    setting.environment = {std::string("LD_PRELOAD=") + shim,
                           "ASAN_OPTIONS=verify_asan_link_order=0"};
  }
  Setting With(std::initializer_list<std::string> variables) const {
    Setting s = setting;
    s.environment.insert(s.environment.end(), variables);
    return s;
  }
  Setting setting;
};

// Any run of short writes, interrupted or not, gives the whole page, and the
// messages and report whole on standard output.
TEST_F(FileSystems, ShortWritesGiveTheWholePage) {
  for (const char* counts : {"1", "2", "7", "127", "128", "129", "1,128,5", "100,3,1000"}) {
    for (const char* interrupted : {"0", "1"}) {
      SCOPED_TRACE(std::string("writes of ") + counts + " bytes, interrupted " + interrupted);
      Setting s = With(
          {std::string("SHORT_IO_WRITES=") + counts, std::string("SHORT_IO_EINTR=") + interrupted});
      Result r = Run({"04"}, s);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(ReadFile(dir / "SET0400-04FF.htm"), ReadGolden("SET0400-04FF.htm"));
      r = Run({"4"}, s);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, kArgumentRequired);
      ExpectReport(Run({"zz"}, s), "$zz00");
      for (const std::string& name : Files()) fs::remove(dir / name);
    }
  }
}

// A failure at close is a failed write: the message, status 1, no page.
TEST_F(FileSystems, FailureAtCloseIsAFailedWrite) {
  for (const char* code : {"5" /* EIO */, "122" /* EDQUOT */, "28" /* ENOSPC */}) {
    SCOPED_TRACE(std::string("errno ") + code);
    WriteFile(dir / "SET0400-04FF.htm", "an older page");
    Result r = Run({"04"}, With({std::string("SHORT_IO_CLOSE_ERROR=") + code}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, WriteFailed());
    EXPECT_TRUE(Files().empty());
  }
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
