/*
 * Decides where the user's text goes: a windowed run uses a message box for every report, and for
 * a message when StandardOutput has no handle; otherwise the text goes to standard output.
 */
#include "runtime/user_messages.h"

#include "runtime/os.h"
#include "runtime/text_output.h"

void ShowMessage(std::string_view message) {
  Os& os = TheOs();
  if (os.Windowed() && StandardOutput.handle == kInvalidHandle) {
    os.ShowBox(message, "charset", BoxKind::kError);
    return;
  }
  WriteString(StandardOutput, message);
  EndLine(StandardOutput);
}

void ShowReport(const char* text, std::size_t size) {
  Os& os = TheOs();
  if (os.Windowed()) {
    os.ShowBox(std::string_view(text, size), "Application Error", BoxKind::kFailureReport);
    return;
  }
  // The report goes to the handle directly, not through StandardOutput's buffer.
  os.WriteFile(os.StandardOutputHandle(), text, size);
}
