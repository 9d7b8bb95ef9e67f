#include "runtime/exit_program.h"

#include <cstdlib>

#include "runtime/os.h"
#include "runtime/text_output.h"

void ExitProgram(int status) {
  TakeIoError();
  CloseText(StandardOutput);
  TheOs().ExitProcess(status);
  std::_Exit(status);  // not reached: the compiler cannot see through the virtual call
}
