// A recording stand-in for the operating system: files live in memory, every
// call is logged with its size, and any single call can be made to fail.
#pragma once

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/os.h"

// Thrown by ExitProcess, so a test gets control back with the status.
struct FakeExit {
  int status;
};

class FakeOs : public Os {
 public:
  static constexpr OsHandle kStdout = 1;

  struct Call {
    std::string op;  // "create", "write", "close" or "remove"
    OsHandle handle;
    std::size_t size;
  };

  std::vector<std::string> args = {"charset"};
  std::map<std::string, std::string> files;  // what is on the disk
  std::map<std::string, int> createErrors;   // names the system refuses
  std::vector<std::string> devices;          // names that are pipes
  std::string console;                       // what reached standard output
  std::vector<Call> calls;
  std::vector<std::string> removed;
  // Called before each create, write, close and remove; a non-zero result
  // fails that call with that code.
  std::function<int(const Call&)> fault;
  std::function<void()> onLocateCode;
  CodeLocation location = {"charset", 0x1234};
  bool windowed = false;              // the windowed program
  OsHandle standardOutput = kStdout;  // kInvalidHandle: none at all

  struct Box {
    std::string text;
    std::string caption;
    BoxKind kind;

    friend bool operator==(const Box& a, const Box& b) {
      return a.text == b.text && a.caption == b.caption && a.kind == b.kind;
    }
    friend std::ostream& operator<<(std::ostream& out, const Box& box) {
      return out << "{\"" << box.text << "\", \"" << box.caption << "\", kind "
                 << static_cast<int>(box.kind) << "}";
    }
  };
  std::vector<Box> boxes;  // every message box shown, in order

  // Runs the whole program with these arguments; returns the exit status.
  int Run(const std::vector<std::string>& arguments);
  std::vector<std::size_t> WriteSizes(OsHandle handle) const;

  std::string Argument(int n) override;
  OsHandle StandardOutputHandle() override { return standardOutput; }
  OsHandle CreateOrTruncate(const char* name, int* error) override;
  bool IsCharacterDeviceOrPipe(OsHandle handle) override;
  int WriteFile(OsHandle handle, const char* data, std::size_t size) override;
  int CloseHandle(OsHandle handle) override;
  int RemoveFile(const char* name) override;
  bool Windowed() override { return windowed; }
  void ShowBox(std::string_view text, const char* caption, BoxKind kind) override;
  CodeLocation LocateCode(const void* address) override;
  [[noreturn]] void ExitProcess(int status) override;

 private:
  int Record(const Call& call);
  std::map<OsHandle, std::string> open_;  // handle -> file name
  OsHandle next_ = 10;
};
