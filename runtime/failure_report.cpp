#include "runtime/failure_report.h"

#include <cstdio>
#include <exception>
#include <new>

#include "runtime/exit_program.h"
#include "runtime/os.h"
#include "runtime/text_output.h"
#include "runtime/user_messages.h"

namespace {

bool reporting = false;

// Set while a report is being composed, so a failure inside the report gives
// no second one. Cleared on the way out only for tests, whose process lives on.
struct ReportGuard {
  ReportGuard() { reporting = true; }
  ~ReportGuard() { reporting = false; }
};

// Copies text into out with each line feed turned into CR LF, as far as it
// fits with its terminating NUL; returns the length copied.
std::size_t ExpandLineFeeds(const char* text, char* out) {
  std::size_t n = 0;
  for (; *text != '\0'; ++text) {
    std::size_t need = *text == '\n' ? 2 : 1;
    if (n + need >= kReportBufferSize) break;
    if (*text == '\n') out[n++] = '\r';
    out[n++] = *text;
  }
  out[n] = '\0';
  return n;
}

// The executable carries no source positions, so the report has no
// "File: ... Line#: ..." line.
void Compose(char* text, std::string_view className, std::string_view module, std::uint32_t offset,
             std::string_view message) {
  const char* dot = !message.empty() && message.back() != '.' ? "." : "";
  // A text too long for the buffer is cut there; the caller allows for that.
  static_cast<void>(
      std::snprintf(text, kReportBufferSize, "Exception %.*s in module %.*s at %08X.\n%.*s%s",
                    static_cast<int>(className.size()), className.data(),
                    static_cast<int>(module.size()), module.data(), static_cast<unsigned>(offset),
                    static_cast<int>(message.size()), message.data(), dot));
}

[[noreturn]] void OnTerminate() { ReportCurrentFailure(); }

}  // namespace

// Kept a function of its own, so that the place it names is its caller's.
__attribute__((noinline)) void ReportCurrentFailure() {
  // The error being handled is thrown again as it is: handing it on as an
  // exception_ptr would ask the heap for a copy, when none may be left.
  try {
    // Reached from a handler or from std::terminate, with the error being
    // handled; with none, there is nothing to throw again.
    // cppcheck-suppress rethrowNoCurrentException
    if (std::current_exception() != nullptr) throw;
  } catch (const Exception& error) {
    ReportFailure(error);
  } catch (const std::bad_alloc&) {
    // Named as the program names its own errors; nothing on this way asks
    // for memory, as none may be left.
    ReportFailure("EOutOfMemory", "Out of memory", CHARSET_CALL_SITE());
  } catch (const std::exception& error) {
    ReportFailure("Exception", error.what(), CHARSET_CALL_SITE());
  } catch (...) {
    // Something that is no exception class of anyone's: no message to give.
    ReportFailure("Exception", "", CHARSET_CALL_SITE());
  }
  // Called with nothing being handled.
  ReportFailure("Exception", "", CHARSET_CALL_SITE());
}

void ReportFailure(const Exception& error) {
  ReportFailure(error.ClassName(), error.Message(), error.Location());
}

void ReportFailure(std::string_view className, std::string_view message, const void* location) {
  if (!reporting) {
    ReportGuard guard;
    CodeLocation where = TheOs().LocateCode(location);
    char text[kReportBufferSize];
    char shown[kReportBufferSize];
    // A very long executable name is cut short so the message still fits.
    Compose(text, className, "", where.offset, message);
    std::size_t rest = ExpandLineFeeds(text, shown);
    std::string_view module = where.module;
    std::size_t room = kReportBufferSize - 1 - rest;
    if (module.size() > room) module = module.substr(0, room);
    Compose(text, className, module, where.offset, message);
    std::size_t size = ExpandLineFeeds(text, shown);
    ShowReport(shown, size);
  }
  ExitProgram(1);
}

void InstallFailureReport() {
  std::set_terminate(OnTerminate);
  // The way out reads the pending I/O error. Where the run-time library
  // makes a thread's own variables on their first use, asking the heap for
  // them (emulated thread-local storage, as on Windows), it is made now,
  // while there is memory, and not in the report of running out of it.
  static_cast<void>(*static_cast<volatile int*>(&PendingIoError));
}
