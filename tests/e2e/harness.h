// The end-to-end suite's harness: it runs the built program, Linux or Windows
// (under Wine), in a fresh folder, and hands back the exact bytes of standard
// output and the status. Each behaviour has a file of its own beside this
// one, all in one test program.
//   CHARSET_PROGRAM          the program; a name ending in .exe runs under
//                            Wine, any other under CHARSET_EMULATOR when that
//                            names one (qemu-user for another processor)
//   CHARSET_FAULT_PROGRAM    the same program with the faults of the system's
//                            edge played in it: for Linux a dynamic build,
//                            into which CHARSET_SHIM is preloaded; for Windows
//                            one with tests/win32/fault_shim.cpp linked in
//   CHARSET_FAULT_WINDOWED   the windowed Windows program, likewise
#pragma once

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
#include <string>
#include <vector>

#include "tests/expected_output.h"

namespace fs = std::filesystem;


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
inline std::string Program() {
  const char* program = std::getenv("CHARSET_PROGRAM");
  if (program == nullptr) {
    ADD_FAILURE() << "CHARSET_PROGRAM names no program to test";
    return "charset-program-not-set";
  }
  return program;
}
inline bool IsWindowsProgram(const std::string& program) {
  return program.size() > 4 && program.substr(program.size() - 4) == ".exe";
}
inline bool IsWindows() { return IsWindowsProgram(Program()); }

// The Windows programs write the accented e in the console's code page, the
// Linux ones in UTF-8.
inline std::string_view CreationFailed() { return IsWindows() ? kCreationFailedCp850 : kCreationFailed; }
inline std::string_view WriteFailed() { return IsWindows() ? kWriteFailedCp850 : kWriteFailed; }

// The words that start a program: Wine for a Windows one, the emulator for
// one built for another processor, nothing for a native one.
inline std::vector<std::string> Starter(const std::string& program) {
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

// The report's offset, which depends on the build, as eight X.
inline std::string WithoutOffset(const std::string& text) {
  static const std::regex offset(" at [0-9A-F]{8}\\.");
  return std::regex_replace(text, offset, " at XXXXXXXX.");
}

// The function of a program file whose code holds this offset from the start
// of its image, by the file's own symbols (an ELF or a PE file's); empty when
// the file carries no symbols. In tests/e2e/symbols.cpp.
std::string FunctionAt(const std::string& path, std::uint64_t offset);
// Where the program's code lies, as offsets from the start of its image: the
// .text section of an ELF or a PE file. Empty when the file is neither.
struct Span {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
};
Span CodeSection(const std::string& file);

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const fs::path& path, const std::string& bytes) {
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

  // The same program with the faults of the system's edge played in it, set
  // to play these (FAULT_...=...); the windowed Windows program with windowed.
  // Skips the test where the build has none.
  Setting Faulty(const std::vector<std::string>& faults, bool windowed = false) {
    Setting s;
    const char* program = std::getenv(windowed ? "CHARSET_FAULT_WINDOWED" : "CHARSET_FAULT_PROGRAM");
    if (program == nullptr || *program == '\0') {
      skipped = true;
      return s;
    }
    s.program = program;
    if (const char* shim = std::getenv("CHARSET_SHIM")) {
      s.environment = {std::string("LD_PRELOAD=") + shim, "ASAN_OPTIONS=verify_asan_link_order=0"};
    }
    s.environment.insert(s.environment.end(), faults.begin(), faults.end());
    return s;
  }
  // Set when Faulty found no such build: the test skips.
  bool skipped = false;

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
                             const std::string& message, const std::string& module = "") {
    EXPECT_EQ(r.status, 1);
    std::string head =
        "Exception " + className + " in module " + (module.empty() ? ModuleName() : module) + " at ";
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
  void ExpectInTheCode(const std::string& offset, const std::string& program = Program()) {
    const Span code = CodeSection(ReadFile(program));
    ASSERT_LT(code.begin, code.end) << "no code section found in " << program;
    ASSERT_FALSE(offset.empty());
    const std::uint64_t at = std::stoull(offset, nullptr, 16);
    EXPECT_GE(at, code.begin) << offset;
    EXPECT_LT(at, code.end) << offset;
  }

  fs::path dir;
};

// Linux alone lets a process start with standard output closed, and hands
// over bytes that are no text in the locale unchanged.
class LinuxOnly : public EndToEnd {
 protected:
  void SetUp() override {
    if (IsWindows()) GTEST_SKIP() << "Linux only";
    EndToEnd::SetUp();
  }
};
