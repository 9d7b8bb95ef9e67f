// The system calls on 32-bit Windows. Built twice: as the console program,
// and with CHARSET_WINDOWED=1 as the windowed one (charsetw.exe).
#include <windows.h>

#ifndef CHARSET_WINDOWED
#define CHARSET_WINDOWED 0
#endif

#include "runtime/command_line.h"
#include "runtime/os.h"

namespace {

// File names are typed in the console's OEM code page; the file system
// wants the ANSI one.
void ToAnsi(const char* name, char (&ansi)[MAX_PATH]) {
  lstrcpynA(ansi, name, MAX_PATH);
  OemToCharA(ansi, ansi);
}

// The interface keeps handles as integers; Windows hands them out as pointers.
HANDLE AsHandle(OsHandle handle) {
  return reinterpret_cast<HANDLE>(handle);  // NOLINT(performance-no-int-to-ptr): a handle, no data
}

class Win32Os final : public Os {
 public:
  // The C runtime's argv follows other quoting rules; the words are cut from
  // the raw command line instead.
  std::string Argument(int n) override { return CommandLineWord(GetCommandLineA(), n); }

  OsHandle StandardOutputHandle() override {
    HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
    return handle == nullptr || handle == INVALID_HANDLE_VALUE ? kInvalidHandle
                                                               : reinterpret_cast<OsHandle>(handle);
  }

  // Shared for reading and writing, inheritable, created or truncated.
  OsHandle CreateOrTruncate(const char* name, int* error) override {
    char ansi[MAX_PATH];
    ToAnsi(name, ansi);
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE file =
        ::CreateFileA(ansi, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    *error = file == INVALID_HANDLE_VALUE ? static_cast<int>(GetLastError()) : 0;
    return file == INVALID_HANDLE_VALUE ? kInvalidHandle : reinterpret_cast<OsHandle>(file);
  }

  bool IsCharacterDeviceOrPipe(OsHandle handle) override {
    DWORD type = GetFileType(AsHandle(handle));
    return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
  }

  // Goes on after a short write until every byte is taken or the system
  // refuses, so a page can never come out shorter without an error. One
  // call with no bytes still reaches the system, as a flush of nothing does.
  int WriteFile(OsHandle handle, const char* data, std::size_t size) override {
    do {
      DWORD written = 0;
      if (!::WriteFile(AsHandle(handle), data, static_cast<DWORD>(size), &written, nullptr)) {
        return static_cast<int>(GetLastError());
      }
      if (written == 0 && size > 0) return ERROR_HANDLE_DISK_FULL;
      data += written;
      size -= written;
    } while (size > 0);
    return 0;
  }

  int CloseHandle(OsHandle handle) override {
    return ::CloseHandle(AsHandle(handle)) ? 0 : static_cast<int>(GetLastError());
  }

  int RemoveFile(const char* name) override {
    char ansi[MAX_PATH];
    ToAnsi(name, ansi);
    return DeleteFileA(ansi) ? 0 : static_cast<int>(GetLastError());
  }

  bool Windowed() override { return CHARSET_WINDOWED != 0; }

  // The text is copied into a buffer of the program's own, not the heap:
  // the report of running out of memory comes this way too. Every text shown,
  // a message or the report, fits in the report's own size.
  void ShowBox(std::string_view text, const char* caption, BoxKind kind) override {
    static char shown[kReportBufferSize];
    std::size_t size = text.size() < sizeof shown ? text.size() : sizeof shown - 1;
    CopyMemory(shown, text.data(), size);
    shown[size] = '\0';
    UINT style = MB_OK | MB_ICONERROR;
    if (kind == BoxKind::kFailureReport) style |= MB_TASKMODAL;
    // A box reads the ANSI code page; the messages are kept in the console's.
    if (kind != BoxKind::kFailureReport) OemToCharA(shown, shown);
    MessageBoxA(nullptr, shown, caption, style);
  }

  CodeLocation LocateCode(const void* address) override {
    CodeLocation where;
    MEMORY_BASIC_INFORMATION info = {};
    // Room for the longest path Windows has, so a program unpacked deep in a
    // user's folders is still named whole.
    static char path[32768];
    if (VirtualQuery(address, &info, sizeof info) != 0) {
      GetModuleFileNameA(static_cast<HMODULE>(info.AllocationBase), path, sizeof path);
      where.offset =
          static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address) -
                                     reinterpret_cast<std::uintptr_t>(info.AllocationBase));
    }
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p) {
      if (*p == '\\') name = p + 1;
    }
    where.module = name;
    return where;
  }

  void ExitProcess(int status) override { ::ExitProcess(static_cast<UINT>(status)); }
};

}  // namespace

Os& RealOs(int, char**) {
  static Win32Os os;
  return os;
}
