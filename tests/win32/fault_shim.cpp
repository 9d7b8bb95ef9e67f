// Linked into test builds of the Windows programs (with -Wl,--wrap=main), it
// plays the faults a system may hand a program at its edge, as
// tests/fault_shim.cpp does for the Linux one, with the same settings read
// from the environment:
//   FAULT_WRITES=N,M,...  each WriteFile takes at most the next of these byte
//                         counts, in turn, starting over after the last; a
//                         count of 0 takes nothing and reports success;
//   FAULT_PAGE_ONLY=1     the writes of FAULT_WRITES are those to files on a
//                         disk alone, not to standard output;
//   FAULT_CLOSE_ERROR=N   closing a file on a disk fails with error N once
//                         the handle is closed;
//   FAULT_NEW_REFUSED=N   the Nth request of operator new (counted from 0,
//                         from the start of main) is refused, as when the
//                         heap has run out; the others are granted;
//   FAULT_LOG=FILE        each heap request from the start of main adds a
//                         line to FILE: "new" or "malloc", its size, and
//                         "refused" when it is; a line "mark" written there
//                         by a test parts what comes before from after;
//   FAULT_BOXES=FILE      a message box is not shown but written to FILE:
//                         its caption, a line feed, its text and a NUL byte,
//                         and answered OK at once.
// It puts its own functions into the program's import table in place of the
// system's, so that every call the program makes, its libraries' included,
// comes here first.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "tests/fault_counts.h"

namespace {

using WriteFileCall = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
using CloseHandleCall = BOOL(WINAPI*)(HANDLE);
using MessageBoxCall = int(WINAPI*)(HWND, LPCSTR, LPCSTR, UINT);
using MallocCall = void*(__cdecl*)(size_t);
using CallocCall = void*(__cdecl*)(size_t, size_t);
using ReallocCall = void*(__cdecl*)(void*, size_t);

WriteFileCall realWriteFile = nullptr;
CloseHandleCall realCloseHandle = nullptr;
MessageBoxCall realMessageBox = nullptr;
MallocCall realMalloc = nullptr;
CallocCall realCalloc = nullptr;
ReallocCall realRealloc = nullptr;

// The setting's text, or nullptr when it is not set. Asks for no memory.
const char* Setting(const char* name) {
  static char value[4096];
  DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  return length == 0 || length >= sizeof value ? nullptr : value;
}

long Number(const char* name) {
  const char* value = Setting(name);
  return value == nullptr ? -1 : std::strtol(value, nullptr, 10);
}

// Appends bytes to the file the setting names, through the system's own
// WriteFile.
void Append(const char* setting, const char* bytes, DWORD size) {
  const char* name = Setting(setting);
  if (name == nullptr) return;
  HANDLE file = CreateFileA(name, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  realWriteFile(file, bytes, size, &written, nullptr);
  realCloseHandle(file);
}

// The next byte count of FAULT_WRITES, or -1 when it is not set.
long NextLimit() {
  static std::size_t turn = 0;
  return CountOfTurn(Setting("FAULT_WRITES"), turn++);
}

BOOL WINAPI FaultWriteFile(HANDLE handle, LPCVOID data, DWORD size, LPDWORD written,
                           LPOVERLAPPED overlapped) {
  const bool disk = GetFileType(handle) == FILE_TYPE_DISK;
  const long limit = Number("FAULT_PAGE_ONLY") == 1 && !disk ? -1 : NextLimit();
  if (limit == 0) {
    if (written != nullptr) *written = 0;
    return TRUE;
  }
  if (limit > 0 && size > static_cast<DWORD>(limit)) size = static_cast<DWORD>(limit);
  return realWriteFile(handle, data, size, written, overlapped);
}

BOOL WINAPI FaultCloseHandle(HANDLE handle) {
  const bool file = GetFileType(handle) == FILE_TYPE_DISK;
  const long code = Number("FAULT_CLOSE_ERROR");
  BOOL closed = realCloseHandle(handle);
  if (closed && file && code > 0) {
    SetLastError(static_cast<DWORD>(code));
    return FALSE;
  }
  return closed;
}

int WINAPI FaultMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
  if (Setting("FAULT_BOXES") == nullptr) return realMessageBox(owner, text, caption, style);
  Append("FAULT_BOXES", caption, static_cast<DWORD>(std::strlen(caption)));
  Append("FAULT_BOXES", "\n", 1);
  Append("FAULT_BOXES", text, static_cast<DWORD>(std::strlen(text)) + 1);
  return IDOK;
}

bool started = false;

// Logs a heap request of this kind; returns whether it is granted.
bool Grant(const char* kind, size_t size, bool refusable) {
  static long newRequests = 0;
  if (!started) return true;
  bool granted = true;
  if (refusable) granted = newRequests++ != Number("FAULT_NEW_REFUSED");
  char line[64];
  int length = wsprintfA(line, "%s %lu%s\n", kind, static_cast<unsigned long>(size),
                         granted ? "" : " refused");
  Append("FAULT_LOG", line, static_cast<DWORD>(length));
  return granted;
}

void* __cdecl FaultMalloc(size_t size) {
  Grant("malloc", size, false);
  return realMalloc(size);
}
void* __cdecl FaultCalloc(size_t count, size_t size) {
  Grant("malloc", count * size, false);
  return realCalloc(count, size);
}
void* __cdecl FaultRealloc(void* old, size_t size) {
  Grant("malloc", size, false);
  return realRealloc(old, size);
}

void* New(size_t size) {
  if (!Grant("new", size, true)) return nullptr;
  if (size == 0) size = 1;
  return realMalloc != nullptr ? realMalloc(size) : std::malloc(size);
}

// Puts replacement in the program's import table in place of the function
// of that name, and keeps what was there in *original.
template <typename Call>
void Replace(const char* name, Call replacement, Call* original) {
  auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* dll = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       dll->Name != 0; ++dll) {
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(
        base + (dll->OriginalFirstThunk != 0 ? dll->OriginalFirstThunk : dll->FirstThunk));
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), name) != 0) continue;
      DWORD protection = 0;
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &protection);
      // The table holds the functions' addresses as integers.
      *original = reinterpret_cast<Call>(slots->u1.Function);  // NOLINT(performance-no-int-to-ptr)
      slots->u1.Function = reinterpret_cast<DWORD_PTR>(replacement);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
    }
  }
}

}  // namespace

// The linker's names for the program's own main and for this one in its
// place (--wrap=main), and the run-time library's constructor runner.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): their names
extern "C" int __real_main(int argc, char** argv);
// Runs the constructors of the program and its libraries, once: the
// compiler's main calls it too, and then it does nothing.
extern "C" void __main();

// Operator new, as the program's C++ code asks the heap, and its delete.
void* operator new(std::size_t size) {
  if (void* block = New(size)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return New(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return New(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

// The program's main, with the faults in place first. The libraries' own
// start-up asks the heap for what it keeps for the run, before main.
extern "C" int __wrap_main(int argc, char** argv) {
  __main();
  Replace("WriteFile", &FaultWriteFile, &realWriteFile);
  Replace("CloseHandle", &FaultCloseHandle, &realCloseHandle);
  Replace("MessageBoxA", &FaultMessageBox, &realMessageBox);
  Replace("malloc", &FaultMalloc, &realMalloc);
  Replace("calloc", &FaultCalloc, &realCalloc);
  Replace("realloc", &FaultRealloc, &realRealloc);
  started = true;
  return __real_main(argc, argv);
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
