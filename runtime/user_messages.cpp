#include "runtime/user_messages.h"

#include <string>

#include "runtime/os.h"
#include "runtime/text_output.h"

void ShowMessage(std::string_view message, MessageKind kind) {
  Os& os = TheOs();
  if (os.Windowed() && StandardOutput.handle == kInvalidHandle) {
    // A box reads the ANSI code page; the messages are kept in the console's.
    const std::string text = os.OemToAnsi(message);
    const unsigned icon = kind == MessageKind::kError ? kBoxIconError : kBoxIconInformation;
    // cppcheck-suppress badBitmaskCheck ; kBoxOk is zero, as MB_OK is: it names the one button
    os.MessageBox(text.c_str(), "charset", kBoxOk | icon);
    return;
  }
  WriteString(StandardOutput, message);
  EndLine(StandardOutput);
}

void ShowReport(const char* text, std::size_t size) {
  Os& os = TheOs();
  if (os.Windowed()) {
    // cppcheck-suppress badBitmaskCheck ; kBoxOk is zero, as MB_OK is: it names the one button
    os.MessageBox(text, "Application Error", kBoxOk | kBoxIconError | kBoxTaskModal);
    return;
  }
  os.WriteFile(os.StandardOutputHandle(), text, size);
}
