// The handler of last resort: reports an error object that nothing else
// handled on standard output (in a message box from the windowed program),
// then ends the process with status 1.
#pragma once

#include <string_view>

#include "runtime/exceptions.h"

[[noreturn]] void ReportFailure(const Exception& error);
[[noreturn]] void ReportFailure(std::string_view className, std::string_view message,
                                const void* location);

// Reports the error being handled (from a handler, or std::terminate): the
// program's own errors as they are, running out of memory as EOutOfMemory.
[[noreturn]] void ReportCurrentFailure();

// Puts ReportFailure in force for whatever escapes even the entry's own
// handler (std::terminate).
void InstallFailureReport();
