// What the real system layer promises, as one table, run on every layer the
// program is built with: the POSIX one for each processor and under the
// sanitizers, and the Win32 one of the console and the windowed program
// under Wine. The recording fake stands in for this layer everywhere else,
// so only this test sees a fault in it. A row the platform cannot show says
// why. The faults of the system's edge are played by the fault shim
// (tests/fault_shim.cpp preloaded, tests/win32/fault_shim.cpp linked in),
// which each row sets for itself through the environment. Run from an empty
// scratch folder; it ends with the line "N passed, N failed".
//   os_layer_test              the table
//   os_layer_test report       the report of running out of memory, as the
//                              table's child (see ReportPathAsksNoMemory)
//   os_layer_test windowed     status 1 where the layer is windowed, 0
//                              where not (see KnowsWhetherItIsWindowed)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string>

#include "runtime/failure_report.h"
#include "runtime/os.h"
#include "runtime/text_output.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#endif

#ifndef CHARSET_WINDOWED
#define CHARSET_WINDOWED 0
#endif

#ifndef _WIN32
// Set by the linker to the start of the executable's own image.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the linker's name
extern "C" const char __ehdr_start[] __attribute__((visibility("hidden")));
#endif

namespace {

int passed = 0;
int failed = 0;

void Check(bool good, const std::string& what) {
  std::printf("%s: %s\n", good ? "ok" : "FAILED", what.c_str());
  ++(good ? passed : failed);
}

void CheckCode(int actual, int expected, const std::string& what) {
  Check(actual == expected,
        what + " (code " + std::to_string(actual) + ", expected " + std::to_string(expected) + ")");
}

std::string Contents(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const char* name) { return std::ifstream(name).good(); }

// A fault the shim plays while it is in scope, set as the environment
// variable it reads at every call.
class Fault {
 public:
  Fault(const char* name, const std::string& value) : name_(name) { Set(name_, value.c_str()); }
  ~Fault() { Set(name_, nullptr); }
  Fault(const Fault&) = delete;
  Fault& operator=(const Fault&) = delete;

  static void Set(const char* name, const char* value) {
#ifdef _WIN32
    SetEnvironmentVariableA(name, value);
#else
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
#endif
  }

 private:
  const char* name_;
};

// A page of 20000 bytes or so, of lines that all differ.
std::string LongPage() {
  std::string page;
  for (int i = 0; page.size() < 20000; ++i) page += std::to_string(i) + "\r\n";
  return page;
}

// The table's child: what this program does when started with a word, in
// a process of its own (see RunSelf). Ends the process.
[[noreturn]] void Child(Os& os, const std::string& word);

// What the platform calls things, and the handles the layer never makes
// itself but must still tell apart.
#ifdef _WIN32
constexpr int kBadHandle = ERROR_INVALID_HANDLE;
// Far above any handle a small process is given: a closed handle's value
// would do no better, as Windows hands the same value out again at once.
constexpr OsHandle kUnusedHandle = 0x3FFFFF0;
constexpr int kNoSuchFile = ERROR_FILE_NOT_FOUND;
constexpr int kNoSuchFolder = ERROR_PATH_NOT_FOUND;
constexpr int kNotForWriting = ERROR_ACCESS_DENIED;
constexpr int kSharingViolation = ERROR_SHARING_VIOLATION;
const char* NullDevice() { return "NUL"; }

OsHandle Raw(HANDLE handle) { return reinterpret_cast<OsHandle>(handle); }
HANDLE AsHandle(OsHandle handle) {
  return reinterpret_cast<HANDLE>(handle);  // NOLINT(performance-no-int-to-ptr): a handle
}

OsHandle OpenForReading(const char* name) {
  return Raw(CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

void MakePipe(OsHandle& reader, OsHandle& writer) {
  HANDLE r = nullptr;
  HANDLE w = nullptr;
  CreatePipe(&r, &w, nullptr, 0);
  reader = Raw(r);
  writer = Raw(w);
}

void CloseRaw(OsHandle handle) { CloseHandle(AsHandle(handle)); }

// This program again, with one word, its standard output into a file, or
// none at all where the file is nullptr; its exit status.
int RunSelf(const char* word, const char* output) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string commandLine = std::string("\"") + self + "\" " + word;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE out = output == nullptr ? nullptr
                                 : CreateFileA(output, GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    if (out != nullptr) CloseHandle(out);
    return -1;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  if (out != nullptr) CloseHandle(out);
  return static_cast<int>(status);
}
#else
constexpr int kBadHandle = EBADF;
// Above the descriptor limit: no file can ever be open under it.
constexpr OsHandle kUnusedHandle = 1 << 30;
constexpr int kNoSuchFile = ENOENT;
constexpr int kNoSuchFolder = ENOENT;
constexpr int kNotForWriting = EBADF;
// Root opens a null device of its own, made in the scratch folder, so that
// a fault that removes or replaces the file it opens cannot take the
// machine's own. Where root may make no device (a container), the
// machine's serves.
const char* NullDevice() {
  if (geteuid() != 0) return "/dev/null";
  if (access("null-device", F_OK) != 0 &&
      mknod("null-device", S_IFCHR | 0666, makedev(1, 3)) != 0) {
    return "/dev/null";
  }
  return "null-device";
}

OsHandle OpenForReading(const char* name) { return open(name, O_RDONLY); }

void MakePipe(OsHandle& reader, OsHandle& writer) {
  int fds[2] = {-1, -1};
  if (pipe(fds) != 0) std::perror("pipe");
  reader = fds[0];
  writer = fds[1];
}

void CloseRaw(OsHandle handle) { close(static_cast<int>(handle)); }

int RunSelf(const char* word, const char* output) {
  static_cast<void>(std::fflush(stdout));
  pid_t child = fork();
  if (child == 0) {
    if (output == nullptr) {
      close(1);
    } else {
      int out = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0666);
      dup2(out, 1);
      close(out);
    }
    // Not started anew: a program for another processor runs under an
    // emulator, which a new start would have to find again.
    Child(RealOs(0, nullptr), word);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool IsLink(const char* name) {
  struct stat st = {};
  return lstat(name, &st) == 0 && S_ISLNK(st.st_mode);
}
#endif

// The rows. Each takes the layer and checks one promise, in as many cases as
// it needs.
using Row = void (*)(Os&);

void CreatesEmptiesAndRemovesFiles(Os& os) {
  int error = -1;
  OsHandle file = os.CreateOrTruncate("page.htm", &error);
  CheckCode(error, 0, "a new file is created");
  Check(file != kInvalidHandle, "and has a handle");
  Check(!os.IsCharacterDeviceOrPipe(file), "a disk file is no device or pipe");
  CheckCode(os.WriteFile(file, "<HTML>\r\n", 8), 0, "writing to it");
  CheckCode(os.CloseHandle(file), 0, "closing it");
  Check(Contents("page.htm") == "<HTML>\r\n", "it holds exactly the bytes written");

  file = os.CreateOrTruncate("page.htm", &error);
  CheckCode(error, 0, "an existing file is opened again");
  os.CloseHandle(file);
  Check(Contents("page.htm").empty(), "and is emptied");

  CheckCode(os.RemoveFile("page.htm"), 0, "removing the file");
  Check(!Exists("page.htm"), "removes it");
  CheckCode(os.RemoveFile("page.htm"), kNoSuchFile, "removing a name that is not there");

  os.CreateOrTruncate("no such folder/page.htm", &error);
  CheckCode(error, kNoSuchFolder, "creating a file in a folder that is not there");
}

// Others may read a new page, and the next run may replace it: on Linux its
// mode is 0666 less the umask; on Windows, which keeps a file's permission in
// its attributes, it is neither read-only nor hidden, system or temporary.
void NewFileIsOrdinary(Os& os) {
#ifdef _WIN32
  int error = 0;
  OsHandle file = os.CreateOrTruncate("mode.htm", &error);
  os.CloseHandle(file);
  const DWORD attributes = GetFileAttributesA("mode.htm");
  Check(attributes != INVALID_FILE_ATTRIBUTES, "a new file is there once closed");
  const struct {
    DWORD bit;
    const char* name;
  } unwanted[] = {
      {FILE_ATTRIBUTE_READONLY, "read-only"},  {FILE_ATTRIBUTE_HIDDEN, "hidden"},
      {FILE_ATTRIBUTE_SYSTEM, "system"},       {FILE_ATTRIBUTE_TEMPORARY, "temporary"},
      {FILE_ATTRIBUTE_DIRECTORY, "a folder"},  {FILE_ATTRIBUTE_OFFLINE, "offline"},
      {FILE_ATTRIBUTE_ENCRYPTED, "encrypted"}, {FILE_ATTRIBUTE_COMPRESSED, "compressed"}};
  for (const auto& u : unwanted) {
    Check((attributes & u.bit) == 0, std::string("a new file is not ") + u.name);
  }
  WIN32_FIND_DATAA found = {};
  HANDLE search = FindFirstFileA("*.htm", &found);
  Check(search != INVALID_HANDLE_VALUE && lstrcmpA(found.cFileName, "mode.htm") == 0,
        "a new file is listed in its folder");
  if (search != INVALID_HANDLE_VALUE) FindClose(search);
  os.RemoveFile("mode.htm");
#else
  for (auto [mask, mode] : {std::pair{022, 0644}, {077, 0600}, {002, 0664}, {0, 0666}}) {
    umask(static_cast<mode_t>(mask));
    int error = 0;
    OsHandle file = os.CreateOrTruncate("mode.htm", &error);
    struct stat st = {};
    fstat(static_cast<int>(file), &st);
    char what[64];
    static_cast<void>(
        std::snprintf(what, sizeof what, "under umask %03o a new file gets mode %04o", mask, mode));
    Check((st.st_mode & 07777) == static_cast<mode_t>(mode), what);
    os.CloseHandle(file);
    os.RemoveFile("mode.htm");
  }
  umask(022);
#endif
}

// A page is replaced in place: it keeps its owner and its mode, and another
// process may hold it open meanwhile, as an editor or a virus scanner does.
void ReplacesInPlace(Os& os) {
#ifdef _WIN32
  HANDLE held = CreateFileA("held.htm", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  int error = -1;
  OsHandle file = os.CreateOrTruncate("held.htm", &error);
  CheckCode(error, 0, "a file held open with sharing is replaced");
  if (file != kInvalidHandle) os.CloseHandle(file);
  CloseHandle(held);
  held = CreateFileA("held.htm", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
  file = os.CreateOrTruncate("held.htm", &error);
  CheckCode(error, kSharingViolation, "a file held open without sharing is a sharing violation");
  Check(file == kInvalidHandle, "and gives no handle");
  CloseHandle(held);
  DeleteFileA("held.htm");
#else
  std::ofstream("held.htm") << "their page";
  chmod("held.htm", 0606);
  const bool root = geteuid() == 0;
  if (root) Check(chown("held.htm", 4343, 4343) == 0, "another user's page is made");
  int error = -1;
  OsHandle file = os.CreateOrTruncate("held.htm", &error);
  CheckCode(error, 0, "an existing page is opened again");
  os.CloseHandle(file);
  struct stat st = {};
  stat("held.htm", &st);
  Check((st.st_mode & 07777) == 0606, "and keeps its mode");
  if (root) Check(st.st_uid == 4343, "and its owner");
  unlink("held.htm");
#endif
}

// A write is whole or an error, whatever the system takes of it at a time;
// a write of no bytes still reaches the system and is no error.
void WritesAreWholeOrAnError(Os& os) {
  const std::string page = LongPage();
  for (const char* counts : {"1", "7", "1,128,5", "100,3,1000", "4095,1"}) {
    Fault writes("FAULT_WRITES", counts);
    int error = 0;
    OsHandle file = os.CreateOrTruncate("short.htm", &error);
    CheckCode(os.WriteFile(file, page.data(), page.size()), 0,
              std::string("a write taken ") + counts + " bytes at a time");
    CheckCode(os.WriteFile(file, "", 0), 0, "then a write of no bytes");
    os.CloseHandle(file);
    Check(Contents("short.htm") == page, "comes out whole, in order");
  }
  // A system that takes nothing and says nothing of it would otherwise be
  // asked for ever, or leave a page short with no word of it.
  for (auto [counts, what] :
       {std::pair{"0", "a write the system takes nothing of, and reports no error for, is an error"},
        {"5,0", "so is one it takes part of and then nothing"}}) {
    Fault writes("FAULT_WRITES", counts);
    int error = 0;
    OsHandle file = os.CreateOrTruncate("short.htm", &error);
    Check(os.WriteFile(file, page.data(), page.size()) != 0, what);
    os.CloseHandle(file);
  }
  os.RemoveFile("short.htm");

  CheckCode(os.WriteFile(kUnusedHandle, "x", 1), kBadHandle,
            "writing to a handle never opened is an error");
  int error = 0;
  OsHandle file = os.CreateOrTruncate("page.htm", &error);
  os.CloseHandle(file);
  OsHandle reading = OpenForReading("page.htm");
  CheckCode(os.WriteFile(reading, "x", 1), kNotForWriting,
            "writing where the file is open for reading only is an error");
  CloseRaw(reading);
  os.RemoveFile("page.htm");
}

// A signal that interrupts a write before it takes anything does not end it.
void InterruptedWritesGoOn(Os& os) {
#ifdef _WIN32
  static_cast<void>(os);
  std::printf("not here: interrupted writes (Windows interrupts no write with a signal)\n");
#else
  const std::string page = LongPage();
  Fault interrupted("FAULT_EINTR", "1");
  Fault writes("FAULT_WRITES", "1000");
  int error = 0;
  OsHandle file = os.CreateOrTruncate("eintr.htm", &error);
  CheckCode(os.WriteFile(file, page.data(), page.size()), 0,
            "a write interrupted every other time goes on");
  os.CloseHandle(file);
  Check(Contents("eintr.htm") == page, "and comes out whole");
  os.RemoveFile("eintr.htm");
#endif
}

// A failure the system reports only at close (NFS, quotas) is handed back.
void ErrorAtCloseIsHandedBack(Os& os) {
  for (int code : {5, 28, 122}) {
    Fault close("FAULT_CLOSE_ERROR", std::to_string(code));
    int error = 0;
    OsHandle file = os.CreateOrTruncate("close.htm", &error);
    os.WriteFile(file, "<HTML>\r\n", 8);
    CheckCode(os.CloseHandle(file), code, "a failure at close is handed back unchanged");
  }
  os.RemoveFile("close.htm");
  CheckCode(os.CloseHandle(kUnusedHandle), kBadHandle, "closing a handle never opened is an error");
}

// Devices, pipes and sockets are written as they come, not a buffer at a
// time; a pipe whose reader has gone is an error code, never the end of the
// process.
void TellsDevicesAndPipes(Os& os) {
  int error = 0;
  OsHandle null = os.CreateOrTruncate(NullDevice(), &error);
  CheckCode(error, 0, "the null device opens");
  Check(os.IsCharacterDeviceOrPipe(null), "the null device is a device or pipe");
  os.CloseHandle(null);
  static_cast<void>(std::remove("null-device"));

  OsHandle reader = kInvalidHandle;
  OsHandle writer = kInvalidHandle;
  MakePipe(reader, writer);
  Check(os.IsCharacterDeviceOrPipe(writer), "a pipe is a device or pipe");
  CloseRaw(reader);
  Check(os.WriteFile(writer, "x", 1) != 0, "writing to a pipe with no reader is an error");
  CloseRaw(writer);
#ifndef _WIN32
  int fds[2] = {-1, -1};
  socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
  Check(os.IsCharacterDeviceOrPipe(fds[0]), "a socket is a device or pipe");
  close(fds[0]);
  close(fds[1]);
  mkfifo("fifo.htm", 0666);
  OsHandle fifo = os.CreateOrTruncate("fifo.htm", &error);
  CheckCode(error, 0, "a FIFO at the name opens without a reader");
  Check(os.IsCharacterDeviceOrPipe(fifo), "and is a device or pipe");
  os.CloseHandle(fifo);
  unlink("fifo.htm");
#endif
}

// Only a page is removed: what is no file of the program's own (a device, a
// FIFO, a folder) stays, and through a link it is the file the link leads
// to, while the link, the user's, stays; under two names, nothing of it is
// left under either.
void RemovesOnlyPages(Os& os) {
#ifdef _WIN32
  CreateDirectoryA("folder.htm", nullptr);
  Check(os.RemoveFile("folder.htm") != 0, "removing a folder is refused");
  Check(GetFileAttributesA("folder.htm") != INVALID_FILE_ATTRIBUTES, "and leaves it");
  RemoveDirectoryA("folder.htm");
  std::printf("not here: links (a page's name is no link on Windows)\n");
#else
  mkdir("folder.htm", 0777);
  os.RemoveFile("folder.htm");
  struct stat st = {};
  Check(stat("folder.htm", &st) == 0 && S_ISDIR(st.st_mode), "removing a folder leaves it");
  rmdir("folder.htm");

  mkfifo("fifo.htm", 0666);
  os.RemoveFile("fifo.htm");
  Check(access("fifo.htm", F_OK) == 0, "a FIFO at the name holds no page: removing it leaves it");
  unlink("fifo.htm");

  mkdir("elsewhere", 0777);
  std::ofstream("elsewhere/target.htm") << "part of a page";
  symlink("elsewhere/target.htm", "link.htm");
  CheckCode(os.RemoveFile("link.htm"), 0, "removing a page written through a link");
  Check(access("elsewhere/target.htm", F_OK) != 0, "removes the file the link leads to");
  Check(IsLink("link.htm"), "and leaves the link");
  unlink("link.htm");

  mkfifo("elsewhere/fifo", 0666);
  symlink("elsewhere/fifo", "link.htm");
  os.RemoveFile("link.htm");
  Check(access("elsewhere/fifo", F_OK) == 0 && IsLink("link.htm"),
        "a link to a FIFO, no page, stays with what it leads to");
  unlink("link.htm");
  unlink("elsewhere/fifo");

  std::ofstream("page.htm") << "part of a page";
  link("page.htm", "elsewhere/same.htm");
  CheckCode(os.RemoveFile("page.htm"), 0, "removing a page with a second hard link");
  Check(!Exists("page.htm"), "removes its name");
  Check(Exists("elsewhere/same.htm") && Contents("elsewhere/same.htm").empty(),
        "and leaves nothing of it under the other name");
  unlink("elsewhere/same.htm");
  rmdir("elsewhere");
#endif
}

// A reader that has gone, or a file size limit, is an error code: the
// process must live to say so and remove a partial page.
void SignalsBecomeErrors(Os&) {
#ifdef _WIN32
  std::printf("not here: signals (Windows hands these back as error codes)\n");
#else
  for (auto [signal, name] : {std::pair{SIGPIPE, "SIGPIPE"}, {SIGXFSZ, "SIGXFSZ"}}) {
    struct sigaction action = {};
    sigaction(signal, nullptr, &action);
    Check(action.sa_handler == SIG_IGN, std::string(name) + " is ignored");  // NOLINT
  }
#endif
}

// The windowed program shows what it says in boxes; the console one never
// does, with a standard output or without.
void KnowsWhetherItIsWindowed(Os& os) {
  Check(os.Windowed() == (CHARSET_WINDOWED != 0),
        CHARSET_WINDOWED != 0 ? "the windowed layer is windowed" : "the console layer is not");
  CheckCode(RunSelf("windowed", nullptr), CHARSET_WINDOWED != 0 ? 1 : 0,
            "and so it is with no standard output at all, as when Explorer starts it");
  if (CHARSET_WINDOWED == 0) return;
  // The longest text shown is the longest report, whole.
  const std::string longest(kReportBufferSize - 1, 'x');
  const std::string boxes = "boxes.txt";
  Fault shown("FAULT_BOXES", boxes);
  os.ShowBox(longest, "Application Error", BoxKind::kFailureReport);
  Check(Contents(boxes) == "Application Error\n" + longest + std::string(1, '\0'),
        "a box shows the longest report whole");
  static_cast<void>(std::remove(boxes.c_str()));
}

// The module name and offset of a place in the code, for the report.
void LocatesCode(Os& os) {
  const CodeLocation here = os.LocateCode(reinterpret_cast<const void*>(&LocatesCode));
#ifdef _WIN32
  const std::string name = CHARSET_WINDOWED != 0 ? "os_layer_testw.exe" : "os_layer_test.exe";
  const auto base = reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr));
#else
  const std::string name = "os_layer_test";
  const auto base = reinterpret_cast<std::uintptr_t>(__ehdr_start);
#endif
  Check(here.module == name, "the module is named by its file name, without its folder");
  Check(here.offset == reinterpret_cast<std::uintptr_t>(&LocatesCode) - base,
        "the offset is counted from the start of the module's image");
}

// The report of running out of memory, written by a child of this test,
// asks the heap for nothing from the moment it starts, in the console
// program and in the windowed one's box; and it ends the process with
// status 1.
void ReportPathAsksNoMemory(Os&) {
  const char* log = "heap.txt";
  const char* output = "report.txt";
  const char* boxes = "boxes.txt";
  static_cast<void>(std::remove(log));
  static_cast<void>(std::remove(boxes));
  // The child's heap alone is watched, not this process's own.
  Fault::Set("FAULT_LOG", log);
  Fault::Set("FAULT_BOXES", boxes);
  const int status = RunSelf("report", output);
  Fault::Set("FAULT_LOG", nullptr);
  Fault::Set("FAULT_BOXES", nullptr);
  CheckCode(status, 1, "the report ends the process with status 1");
  const std::string heap = Contents(log);
  const std::size_t mark = heap.find("mark\n");
  Check(mark != std::string::npos, "the report's start is marked");
  // The error the child throws asks the heap first; a heap of a sanitizer's
  // own is out of the shim's sight.
  if (mark == 0) {
    std::printf("not here: the heap (a sanitizer keeps its own)\n");
  } else {
    Check(mark != std::string::npos && heap.substr(mark + 5).empty(),
        "the report asked the heap for nothing: '" +
              (mark == std::string::npos ? heap : heap.substr(mark + 5)) + "'");
  }
  const std::string said = CHARSET_WINDOWED != 0 ? Contents(boxes) : Contents(output);
  const std::string head = CHARSET_WINDOWED != 0 ? "Application Error\nException EOutOfMemory"
                                                 : "Exception EOutOfMemory";
  Check(said.compare(0, head.size(), head) == 0, "the report is shown: '" + said + "'");
  static_cast<void>(std::remove(log));
  static_cast<void>(std::remove(output));
  static_cast<void>(std::remove(boxes));
}

// The child: started as the program starts, it ends with the report of
// running out of memory, with the heap watched from the moment the report
// starts.
[[noreturn]] void Report(Os& os) {
  SetOs(os);
  AssignText(StandardOutput, "");
  OpenForOutput(StandardOutput);
  InstallFailureReport();
  try {
    throw std::bad_alloc();
  } catch (...) {
    if (const char* log = std::getenv("FAULT_LOG")) {
      std::FILE* file = std::fopen(log, "ab");
      if (file != nullptr) {
        static_cast<void>(std::fputs("mark\n", file));
        static_cast<void>(std::fclose(file));
      }
    }
    ReportCurrentFailure();
  }
}

void Child(Os& os, const std::string& word) {
  if (word == "report") Report(os);
  // "windowed": the status says whether the layer is.
  os.ExitProcess(os.Windowed() ? 1 : 0);
  // Not reached, but g++ does not carry [[noreturn]] through a virtual call.
  // cppcheck-suppress unreachableCode
  std::_Exit(2);
}

struct Promise {
  const char* what;
  Row check;
};

const Promise kPromises[] = {
    {"files are created, emptied and removed", CreatesEmptiesAndRemovesFiles},
    {"a new page is an ordinary file others may read", NewFileIsOrdinary},
    {"a page is replaced in place", ReplacesInPlace},
    {"writes are whole or an error", WritesAreWholeOrAnError},
    {"interrupted writes go on", InterruptedWritesGoOn},
    {"an error at close is handed back", ErrorAtCloseIsHandedBack},
    {"devices and pipes are told from files", TellsDevicesAndPipes},
    {"only pages are removed", RemovesOnlyPages},
    {"signals become error codes", SignalsBecomeErrors},
    {"the layer knows whether it is windowed", KnowsWhetherItIsWindowed},
    {"places in the code are located", LocatesCode},
    {"the report path asks no memory", ReportPathAsksNoMemory},
};

}  // namespace

int main(int argc, char** argv) {
  Os& os = RealOs(argc, argv);
  if (argc > 1) Child(os, argv[1]);
  for (const Promise& promise : kPromises) {
    std::printf("-- %s\n", promise.what);
    promise.check(os);
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
