// The real system layer, called directly: the error codes it hands back, what
// it takes for a device or a pipe, and the files it makes. The recording fake
// stands in for this layer everywhere else, so only this test sees a fault in
// it. One source for both platforms; run from an empty scratch folder, it
// ends with the line "N passed, N failed".
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "runtime/os.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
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

std::string Contents(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const char* name) { return std::ifstream(name).good(); }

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
const char* NullDevice() { return "NUL"; }

OsHandle Raw(HANDLE handle) { return reinterpret_cast<OsHandle>(handle); }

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

void CloseRaw(OsHandle handle) {
  CloseHandle(reinterpret_cast<HANDLE>(handle));  // NOLINT(performance-no-int-to-ptr): a handle
}

// Windows keeps a file's permission in its attributes: a page made
// read-only could not be replaced by the next run, and one made hidden,
// system or temporary would not show in Explorer or in dir.
void CheckCreationMode(Os& os) {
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
}

void CheckOtherHandles(Os&) {}
void CheckRemoval(Os&) {}
void CheckShortWrites(Os&) {}
#else
constexpr int kBadHandle = EBADF;
// Above the descriptor limit: no file can ever be open under it.
constexpr OsHandle kUnusedHandle = 1 << 30;
constexpr int kNoSuchFile = ENOENT;
constexpr int kNoSuchFolder = ENOENT;
constexpr int kNotForWriting = EBADF;
// Root opens a null device of its own, made in the scratch folder, so that
// a fault that removes or replaces the file it opens cannot take the
// machine's own.
// Where root may make no device (a container), the machine's serves.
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

// 0666 less the umask, as any file a program makes: others may read the page.
void CheckCreationMode(Os& os) {
  for (auto [mask, mode] : {std::pair{022, 0644}, {077, 0600}, {002, 0664}}) {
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
}

// A socket is as much a stream as a pipe; a FIFO at the name opens at once,
// with no reader, and is a pipe too.
void CheckOtherHandles(Os& os) {
  int fds[2] = {-1, -1};
  socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
  Check(os.IsCharacterDeviceOrPipe(fds[0]), "a socket is a device or pipe");
  close(fds[0]);
  close(fds[1]);

  mkfifo("fifo.htm", 0666);
  int error = 0;
  OsHandle fifo = os.CreateOrTruncate("fifo.htm", &error);
  CheckCode(error, 0, "a FIFO at the name opens without a reader");
  Check(os.IsCharacterDeviceOrPipe(fifo), "and is a device or pipe");
  os.CloseHandle(fifo);
  os.RemoveFile("fifo.htm");
  Check(access("fifo.htm", F_OK) == 0, "a FIFO at the name holds no page: removing it leaves it");
  unlink("fifo.htm");
}

bool IsLink(const char* name) {
  struct stat st = {};
  return lstat(name, &st) == 0 && S_ISLNK(st.st_mode);
}

// A page written through a symbolic link, or under one of two hard links,
// is gone from every name once removed; the link itself is the user's.
void CheckRemoval(Os& os) {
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
}

// Under the short-write shim (tests/short_io_shim.cpp) the system takes a
// few bytes at a time; the layer goes on until all are taken.
void CheckShortWrites(Os& os) {
  if (std::getenv("SHORT_IO_WRITES") == nullptr) return;
  std::string page;
  for (int i = 0; page.size() < 20000; ++i) page += std::to_string(i) + "\r\n";
  int error = 0;
  OsHandle file = os.CreateOrTruncate("short.htm", &error);
  CheckCode(os.WriteFile(file, page.data(), page.size()), 0, "a write taken a part at a time");
  os.CloseHandle(file);
  Check(Contents("short.htm") == page, "comes out whole");
  unlink("short.htm");
}
#endif

// Under the shim, closing a file fails with this code once it is closed.
int CloseFailure() {
  const char* code = std::getenv("SHORT_IO_CLOSE_ERROR");
  return code == nullptr ? 0 : static_cast<int>(std::strtol(code, nullptr, 10));
}

void CheckFiles(Os& os) {
  int error = -1;
  OsHandle file = os.CreateOrTruncate("page.htm", &error);
  CheckCode(error, 0, "a new file is created");
  Check(file != kInvalidHandle, "and has a handle");
  Check(!os.IsCharacterDeviceOrPipe(file), "a disk file is no device or pipe");
  CheckCode(os.WriteFile(file, "<HTML>\r\n", 8), 0, "writing to it");
  CheckCode(os.WriteFile(file, "", 0), 0, "writing nothing to it");
  CheckCode(os.CloseHandle(file), CloseFailure(), "closing it (a failure at close handed back)");
  Check(Contents("page.htm") == "<HTML>\r\n", "it holds exactly the bytes written");
  CheckCode(os.CloseHandle(kUnusedHandle), kBadHandle, "closing a handle never opened is an error");
  CheckCode(os.WriteFile(kUnusedHandle, "x", 1), kBadHandle,
            "writing to a handle never opened is an error");

  file = os.CreateOrTruncate("page.htm", &error);
  CheckCode(error, 0, "an existing file is opened again");
  os.CloseHandle(file);
  Check(Contents("page.htm").empty(), "and is emptied");

  OsHandle reading = OpenForReading("page.htm");
  CheckCode(os.WriteFile(reading, "x", 1), kNotForWriting,
            "writing where the file is open for reading only is an error");
  CloseRaw(reading);

  CheckCode(os.RemoveFile("page.htm"), 0, "removing the file");
  Check(!Exists("page.htm"), "removes it");
  CheckCode(os.RemoveFile("page.htm"), kNoSuchFile, "removing a name that is not there");

  os.CreateOrTruncate("no such folder/page.htm", &error);
  CheckCode(error, kNoSuchFolder, "creating a file in a folder that is not there");
}

void CheckDevicesAndPipes(Os& os) {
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
  // A pipe whose reader has gone is an error code, never the end of the
  // process.
  Check(os.WriteFile(writer, "x", 1) != 0, "writing to a pipe with no reader is an error");
  CloseRaw(writer);
}

}  // namespace

int main(int argc, char** argv) {
  Os& os = RealOs(argc, argv);
  CheckFiles(os);
  CheckCreationMode(os);
  CheckDevicesAndPipes(os);
  CheckOtherHandles(os);
  CheckRemoval(os);
  CheckShortWrites(os);
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
