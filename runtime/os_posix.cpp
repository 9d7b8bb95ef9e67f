// The system calls on Linux and other POSIX systems.
#include <fcntl.h>
#include <signal.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "runtime/os.h"

// Set by the linker to the start of the executable's own image.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the linker's name
extern "C" const char __ehdr_start[] __attribute__((visibility("hidden")));

namespace {

std::string_view AfterLastSlash(std::string_view path) {
  return path.substr(path.find_last_of('/') + 1);
}

class PosixOs final : public Os {
 public:
  PosixOs(int argc, char** argv) : argc_(argc), argv_(argv) {
    // A process may start with descriptor 0, 1 or 2 closed. Fill the gaps
    // with /dev/null so the page file can never be handed one of them and
    // end up receiving the console messages.
    for (int fd = 0; fd <= 2; ++fd) {
      if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) open("/dev/null", O_RDWR);
    }
    // A reader that has gone away (charset zz | true) and a file size limit
    // smaller than the page would otherwise kill the process by a signal,
    // before it can say anything or remove a partial page. Ignored, they
    // come back from write as the errors they are, EPIPE and EFBIG, and take
    // the way every other write error takes. (Setting the action of a valid
    // signal cannot fail.)
    static_cast<void>(signal(SIGPIPE, SIG_IGN));
    static_cast<void>(signal(SIGXFSZ, SIG_IGN));
  }

  std::string Argument(int n) override { return n < argc_ ? argv_[n] : ""; }

  OsHandle StandardOutputHandle() override { return STDOUT_FILENO; }

  // Left inheritable and unlocked, so other processes may share the file;
  // 0666 less the umask, as any file a program makes, so others can read the
  // page. Opened for reading too, so a FIFO at the name does not wait for a
  // reader.
  OsHandle CreateOrTruncate(const char* name, int* error) override {
    int fd = open(name, O_RDWR | O_CREAT | O_TRUNC, 0666);
    *error = fd == -1 ? errno : 0;
    return fd == -1 ? kInvalidHandle : fd;
  }

  bool IsCharacterDeviceOrPipe(OsHandle handle) override {
    struct stat st;
    if (fstat(static_cast<int>(handle), &st) != 0) return false;
    return S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
  }

  // Goes on after a short write until every byte is taken or the system
  // refuses, so a page can never come out shorter without an error.
  int WriteFile(OsHandle handle, const char* data, std::size_t size) override {
    while (size > 0) {
      ssize_t written = write(static_cast<int>(handle), data, size);
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) return errno;
      if (written == 0) return ENOSPC;
      data += written;
      size -= static_cast<std::size_t>(written);
    }
    return 0;
  }

  int CloseHandle(OsHandle handle) override {
    return close(static_cast<int>(handle)) == 0 ? 0 : errno;
  }

  // The page is removed where it was written. Through a symbolic link that
  // is the file the link leads to: the link is the user's and stays, and no
  // partial page is left under the link's target. Another hard link of the
  // same file would keep the partial page, so the file is emptied first.
  // Only a regular file is removed: a link to a device (/dev/full) or a FIFO
  // at the name holds no page, and is left as it is.
  int RemoveFile(const char* name) override {
    static char target[PATH_MAX];
    const char* page = realpath(name, target) != nullptr ? target : name;
    struct stat st;
    if (lstat(page, &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return 0;
    if (st.st_nlink > 1 && truncate(page, 0) != 0) return errno;
    return unlink(page) == 0 ? 0 : errno;
  }

  // The executable's file as the system knows it, whatever name it was
  // started by (a link of another name, or another argv[0]). Where /proc is
  // not mounted (a chroot, some containers), the file the system was asked
  // to run, with its links resolved, names it as well; argv[0] is the last
  // resort, as any program may start another with any argv[0].
  CodeLocation LocateCode(const void* address) override {
    CodeLocation where;
    static char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    // The system hands this address over as an integer.
    const char* executed =
        reinterpret_cast<const char*>(getauxval(AT_EXECFN));  // NOLINT(performance-no-int-to-ptr)
    if (length > 0) {
      where.module = AfterLastSlash(std::string_view(path, static_cast<std::size_t>(length)));
    } else if (executed != nullptr && realpath(executed, path) != nullptr) {
      where.module = AfterLastSlash(path);
    } else if (argc_ > 0) {
      where.module = AfterLastSlash(argv_[0]);
    }
    where.offset = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address) -
                                              reinterpret_cast<std::uintptr_t>(__ehdr_start));
    return where;
  }

  // A Linux program always has its console form.
  bool Windowed() override { return false; }
  void ShowBox(std::string_view, const char*, BoxKind) override {}

  void ExitProcess(int status) override { _exit(status); }

 private:
  int argc_;
  char** argv_;
};

}  // namespace

Os& RealOs(int argc, char** argv) {
  static PosixOs os(argc, argv);
  return os;
}
