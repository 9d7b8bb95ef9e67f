#include "app/entry.h"

#include <string_view>

#include "app/charset_page.h"
#include "app/command_argument.h"
#include "app/messages.h"
#include "runtime/exit_program.h"
#include "runtime/failure_report.h"
#include "runtime/text_output.h"
#include "runtime/user_messages.h"

namespace {

int Run() {
  // Without a block there is no page: a script that goes on to open it must
  // learn that this run failed.
  if (CommandArgument(1).size() != 2) {
    ShowMessage(kArgumentMessage);
    return 1;
  }
  return WriteCharsetPage() ? 0 : 1;
}

}  // namespace

void CharsetMain() {
  AssignText(StandardOutput, "");
  OpenForOutput(StandardOutput);
  InstallFailureReport();

  int status = 0;
  try {
    status = Run();
  } catch (const Exception& error) {
    ReportFailure(error);
  } catch (...) {
    // Anything else, running out of memory above all, is reported from
    // here, so the report names a place in the program's own code even when
    // the library that threw it is a shared one.
    ReportCurrentFailure();
  }
  ExitProgram(status);
}
