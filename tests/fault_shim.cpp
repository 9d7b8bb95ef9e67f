// Preloaded (LD_PRELOAD) into a dynamically linked program, it plays the
// faults a system may hand a program at its edge: a file system that takes
// only part of each write, as FUSE and network file systems may, or that
// reports a failure only when a file is closed, as NFS and disk quotas may;
// and a heap that runs out. What it does is read from the environment:
//   FAULT_WRITES=N,M,...  each write takes at most the next of these byte
//                         counts, in turn, starting over after the last; a
//                         count of 0 takes nothing and reports no error;
//   FAULT_PAGE_ONLY=1     the writes of FAULT_WRITES are those to files on a
//                         disk alone, not to standard output;
//   FAULT_EINTR=1         every other write is interrupted by a signal
//                         before it takes anything;
//   FAULT_CLOSE_ERROR=N   closing a regular file fails with errno N once
//                         the file is closed, as after a failed NFS flush;
//   FAULT_NEW_REFUSED=N   the Nth request of operator new (counted from 0,
//                         from the start of main) is refused, as when the
//                         heap has run out; the others are granted;
//   FAULT_LOG=FILE        each heap request from the start of main adds a
//                         line to FILE: "new" or "malloc", its size, and
//                         "refused" when it is; a line "mark" written there
//                         by a test parts what comes before from after.
// Standard output and every other descriptor are treated alike, but for the
// close failure, which only files on a disk report. The Windows programs'
// counterpart is tests/win32/fault_shim.cpp, with the same settings.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "tests/fault_counts.h"

// The system calls themselves, as <unistd.h> declares it; that header is
// left out, as its own declarations of write and close name their
// parameters with the C library's reserved names.
extern "C" long syscall(long number, ...);  // NOLINT(cert-dcl50-cpp): the C library's own
// The C library's own heap, which the requests it grants go to.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the C library's names
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* old, size_t size);
extern "C" void* __libc_memalign(size_t alignment, size_t size);
extern "C" void __libc_free(void* block);
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace {

long Setting(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? -1 : std::strtol(value, nullptr, 10);
}

// The next byte count of FAULT_WRITES, or -1 when it is not set.
long NextLimit() {
  static std::size_t turn = 0;
  return CountOfTurn(std::getenv("FAULT_WRITES"), turn++);
}

// The heap requests of the loader and of the libraries' own start-up are
// theirs, not the program's: counting starts with main.
bool started = false;

using Main = int (*)(int, char**, char**);
Main programMain = nullptr;

int StartedMain(int argc, char** argv, char** environment) {
  started = true;
  return programMain(argc, argv, environment);
}

// Logs a heap request of this kind; returns whether it is granted. Asks
// for no memory itself, and goes straight to the system to log.
bool Grant(const char* kind, size_t size, bool refusable) {
  static long newRequests = 0;
  if (!started) return true;
  bool granted = true;
  if (refusable) granted = newRequests++ != Setting("FAULT_NEW_REFUSED");
  if (const char* log = std::getenv("FAULT_LOG")) {
    char line[64];
    int length = std::snprintf(line, sizeof line, "%s %zu%s\n", kind, size, granted ? "" : " refused");
    long fd = syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0) {
      syscall(SYS_write, fd, line, static_cast<size_t>(length));
      syscall(SYS_close, fd);
    }
  }
  return granted;
}

void* New(size_t size) {
  if (!Grant("new", size, true)) return nullptr;
  return __libc_malloc(size == 0 ? 1 : size);
}

}  // namespace

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's names are
// reserved
extern "C" ssize_t write(int fd, const void* data, size_t size) {
  static unsigned calls = 0;
  if (Setting("FAULT_EINTR") == 1 && size > 0 && calls++ % 2 == 0) {
    errno = EINTR;
    return -1;
  }
  struct stat st = {};
  const bool disk = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const long limit = Setting("FAULT_PAGE_ONLY") == 1 && !disk ? -1 : NextLimit();
  if (limit == 0) return 0;
  if (limit > 0 && size > static_cast<size_t>(limit)) size = static_cast<size_t>(limit);
  return syscall(SYS_write, fd, data, size);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's names are
// reserved
extern "C" int close(int fd) {
  struct stat st = {};
  bool file = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  long code = Setting("FAULT_CLOSE_ERROR");
  int closed = static_cast<int>(syscall(SYS_close, fd));
  if (closed == 0 && file && code > 0) {
    errno = static_cast<int>(code);
    return -1;
  }
  return closed;
}

// The C library starts main through this; it is handed StartedMain instead.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the C library's name
extern "C" int __libc_start_main(Main main, int argc, char** argv, void (*init)(), void (*fini)(),
                                 void (*rtldFini)(), void* stackEnd) {
  using Start = int (*)(Main, int, char**, void (*)(), void (*)(), void (*)(), void*);
  auto start = reinterpret_cast<Start>(dlsym(RTLD_NEXT, "__libc_start_main"));
  programMain = main;
  return start(StartedMain, argc, argv, init, fini, rtldFini, stackEnd);
}

// Every way into the heap that the C library and the C++ library take.
// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name): the C library's names are
// reserved
extern "C" void* malloc(size_t size) {
  Grant("malloc", size, false);
  return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) {
  Grant("malloc", count * size, false);
  return __libc_calloc(count, size);
}
extern "C" void* realloc(void* old, size_t size) {
  Grant("malloc", size, false);
  return __libc_realloc(old, size);
}
extern "C" void* aligned_alloc(size_t alignment, size_t size) {
  Grant("malloc", size, false);
  return __libc_memalign(alignment, size);
}
extern "C" int posix_memalign(void** out, size_t alignment, size_t size) {
  Grant("malloc", size, false);
  *out = __libc_memalign(alignment, size);
  return *out == nullptr ? ENOMEM : 0;
}
// NOLINTEND(readability-inconsistent-declaration-parameter-name)

// Operator new, as the program's C++ code asks the heap, and its delete.
void* operator new(std::size_t size) {
  if (void* block = New(size)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return New(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return New(size); }
void operator delete(void* block) noexcept { __libc_free(block); }
void operator delete[](void* block) noexcept { __libc_free(block); }
void operator delete(void* block, std::size_t) noexcept { __libc_free(block); }
void operator delete[](void* block, std::size_t) noexcept { __libc_free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { __libc_free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { __libc_free(block); }
