// The one way into the operating system. Every call the program makes to the
// system goes through TheOs(), so tests can put a recording fake in its place
// and fail any single call on purpose. os_posix.cpp and os_win32.cpp hold the
// real implementations, one per platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using OsHandle = std::intptr_t;
constexpr OsHandle kInvalidHandle = -1;

// The longest text the program ever shows, with its terminating NUL: the
// failure report is composed within it, and a message box holds it whole.
constexpr std::size_t kReportBufferSize = 260;

// What a message box of the windowed program tells its user.
enum class BoxKind : std::uint8_t { kError, kFailureReport };

// Where a piece of code lies: the file name of the module holding it, without
// its folder, and its offset from the start of that module's image. The name
// is kept by the system layer for the life of the process: the failure
// report must work when no memory is left to copy it into.
struct CodeLocation {
  std::string_view module;
  std::uint32_t offset = 0;
};

class Os {
 public:
  virtual ~Os() = default;

  // Argument n (n >= 1) of the command line, or "" when there are fewer.
  virtual std::string Argument(int n) = 0;

  // kInvalidHandle when the process has no standard output, as a windowed
  // program started from Explorer has none.
  virtual OsHandle StandardOutputHandle() = 0;
  // Creates the file, or truncates an existing one, for reading and writing.
  // Returns the handle, or kInvalidHandle with the system's code in *error.
  virtual OsHandle CreateOrTruncate(const char* name, int* error) = 0;
  // True for a console, a character device or a pipe: output there should
  // not wait for a buffer to fill.
  virtual bool IsCharacterDeviceOrPipe(OsHandle handle) = 0;
  // Each of these returns 0, or the system's error code unchanged.
  virtual int WriteFile(OsHandle handle, const char* data, std::size_t size) = 0;
  virtual int CloseHandle(OsHandle handle) = 0;
  // Removes the file that was written under this name, so no part of it is
  // left anywhere; what is no file of the program's own (a device) stays.
  virtual int RemoveFile(const char* name) = 0;

  // True for the windowed Windows program: it has no console of its own, so
  // what it tells the user appears in message boxes.
  virtual bool Windowed() = 0;
  // Shows the text, at most kReportBufferSize - 1 bytes, in a message box and
  // returns once the user answers it.
  // The messages come in the console's code page, as they are written on
  // standard output; the failure report is shown as it is, since what it
  // quotes came from the command line. Asks for no memory of its own: the
  // report may be shown because none is left.
  virtual void ShowBox(std::string_view text, const char* caption, BoxKind kind) = 0;

  virtual CodeLocation LocateCode(const void* address) = 0;
  [[noreturn]] virtual void ExitProcess(int status) = 0;
};

Os& TheOs();
void SetOs(Os& os);

// The real system, for the program's entry; argc and argv serve where the
// platform hands the arguments over already split.
Os& RealOs(int argc, char** argv);
