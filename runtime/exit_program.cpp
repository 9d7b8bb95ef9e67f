#include "runtime/exit_program.h"

#include <cstdlib>

#include "runtime/os.h"
#include "runtime/text_output.h"

void ExitProgram(int status) {
  TakeIoError();
  CloseText(StandardOutput);
  TheOs().ExitProcess(status);
  // Not reached, but g++ does not carry [[noreturn]] through a virtual call.
  // cppcheck-suppress unreachableCode
  std::_Exit(status);
}
