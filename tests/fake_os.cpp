/*
 * Runs the program in memory for tests: Run installs this object with SetOs and calls the
 * program's main. Each create, write, close and remove first goes through Record, which logs it
 * and lets the fault hook fail it before anything changes. open_ maps handles to file names, and
 * handle 1 is the console. ExitProcess throws, so Run gets the status back.
 */
#include "tests/fake_os.h"

#include <algorithm>
#include <cerrno>

#include "app/entry.h"
#include "runtime/text_output.h"

int FakeOs::Run(const std::vector<std::string>& arguments) {
  // Argument(0) is the program's own name, so the test's first word is Argument(1). Resetting args
  // lets a second Run start clean.
  args = {"charset"};
  args.insert(args.end(), arguments.begin(), arguments.end());
  SetOs(*this);
  TakeIoError();
  try {
    CharsetMain();
  } catch (const FakeExit& exit) {
    return exit.status;
  }
}

std::vector<std::size_t> FakeOs::WriteSizes(OsHandle handle) const {
  std::vector<std::size_t> sizes;
  for (const Call& call : calls) {
    if (call.op == "write" && call.handle == handle) sizes.push_back(call.size);
  }
  return sizes;
}

std::string FakeOs::Argument(int n) {
  return static_cast<std::size_t>(n) < args.size() ? args[n] : "";
}

int FakeOs::Record(const Call& call) {
  calls.push_back(call);
  // With no fault hook every call succeeds; otherwise the hook's code is returned and the caller
  // stops before touching files.
  return fault ? fault(call) : 0;
}

OsHandle FakeOs::CreateOrTruncate(const char* name, int* error) {
  *error = Record({"create", kInvalidHandle, 0});
  // A fault from the hook wins; a name in createErrors fails only when the hook let the call
  // through.
  if (*error == 0 && createErrors.count(name)) *error = createErrors[name];
  if (*error != 0) return kInvalidHandle;
  // Truncates an existing entry, or makes a new empty one.
  files[name].clear();
  open_[next_] = name;
  return next_++;
}

bool FakeOs::IsCharacterDeviceOrPipe(OsHandle handle) {
  // Other handles are looked up by the name they were opened under.
  return handle == kStdout || std::count(devices.begin(), devices.end(), open_[handle]) != 0;
}

int FakeOs::WriteFile(OsHandle handle, const char* data, std::size_t size) {
  if (int error = Record({"write", handle, size})) return error;
  if (handle == kStdout) {
    console.append(data, size);
  } else if (open_.count(handle)) {
    files[open_[handle]].append(data, size);
  } else {
    return EBADF;
  }
  return 0;
}

int FakeOs::CloseHandle(OsHandle handle) {
  if (int error = Record({"close", handle, 0})) return error;
  // The console is never in open_, so closing it always succeeds; closing any other handle twice
  // gives EBADF.
  if (handle != kStdout && open_.erase(handle) == 0) return EBADF;
  return 0;
}

int FakeOs::RemoveFile(const char* name) {
  if (int error = Record({"remove", kInvalidHandle, 0})) return error;
  // Only names held in files can be removed; removed keeps successful removals in order.
  if (files.erase(name) == 0) return ENOENT;
  removed.push_back(name);
  return 0;
}

void FakeOs::ShowBox(std::string_view text, const char* caption, BoxKind kind) {
  boxes.push_back({std::string(text), caption, kind});
}

CodeLocation FakeOs::LocateCode(const void*) {
  if (onLocateCode) onLocateCode();
  return location;
}

// Throwing lets Run's catch take the status instead of the test process ending.
void FakeOs::ExitProcess(int status) { throw FakeExit{status}; }
