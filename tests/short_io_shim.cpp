// Preloaded (LD_PRELOAD) into a dynamically linked program, it plays a file
// system that takes only part of each write, as FUSE and network file
// systems may, or one that reports a failure only when a file is closed, as
// NFS and disk quotas may. What it does is read from the environment:
//   SHORT_IO_WRITES=N,M,...  each write takes at most the next of these byte
//                            counts, in turn, starting over after the last;
//   SHORT_IO_EINTR=1         every other write is interrupted by a signal
//                            before it takes anything;
//   SHORT_IO_CLOSE_ERROR=N   closing a regular file fails with errno N once
//                            the file is closed, as after a failed NFS flush.
// Standard output and every other descriptor are treated alike, but for the
// close failure, which only files on a disk report.
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdlib>

// The system calls themselves, as <unistd.h> declares it; that header is
// left out, as its own declarations of write and close name their
// parameters with the C library's reserved names.
extern "C" long syscall(long number, ...);  // NOLINT(cert-dcl50-cpp): the C library's own

namespace {

long Setting(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? 0 : std::strtol(value, nullptr, 10);
}

// The next byte count of SHORT_IO_WRITES, or 0 when it is not set.
std::size_t NextLimit() {
  static std::size_t turn = 0;
  const char* list = std::getenv("SHORT_IO_WRITES");
  if (list == nullptr || *list == '\0') return 0;
  std::size_t counts = 1;
  for (const char* c = list; *c != '\0'; ++c) counts += *c == ',';
  std::size_t wanted = turn++ % counts;
  const char* at = list;
  for (std::size_t i = 0; i < wanted; ++i) {
    while (*at != ',') ++at;
    ++at;
  }
  return std::strtoul(at, nullptr, 10);
}

}  // namespace

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's names are
// reserved
extern "C" ssize_t write(int fd, const void* data, size_t size) {
  static unsigned calls = 0;
  if (Setting("SHORT_IO_EINTR") != 0 && size > 0 && calls++ % 2 == 0) {
    errno = EINTR;
    return -1;
  }
  std::size_t limit = NextLimit();
  if (limit > 0 && size > limit) size = limit;
  return syscall(SYS_write, fd, data, size);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's names are
// reserved
extern "C" int close(int fd) {
  struct stat st = {};
  bool file = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  long code = Setting("SHORT_IO_CLOSE_ERROR");
  int closed = static_cast<int>(syscall(SYS_close, fd));
  if (closed == 0 && file && code != 0) {
    errno = static_cast<int>(code);
    return -1;
  }
  return closed;
}
