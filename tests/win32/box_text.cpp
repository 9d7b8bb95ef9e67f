// Waits for a message box with the given caption and prints what it says:
// the caption on the first line, then the text of each labelled control, as
// the box holds it (ANSI, its CR LF kept), each followed by a line feed.
// Tests reach it through Wine, beside the program whose box they read.
//   box_text CAPTION [SECONDS]
// Exits 1 when no such box appears in time (default 30 seconds).
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

BOOL CALLBACK CollectStatic(HWND control, LPARAM texts) {
  char kind[16] = "";
  char text[1024] = "";
  GetClassNameA(control, kind, sizeof kind);
  if (lstrcmpiA(kind, "Static") == 0 && GetWindowTextA(control, text, sizeof text) > 0) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): Windows passes the pointer as an LPARAM
    *reinterpret_cast<std::string*>(texts) += std::string(text) + "\n";
  }
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  _setmode(_fileno(stdout), _O_BINARY);  // the box's own CR LF, byte for byte
  const long seconds = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 30;
  for (long waited = 0; waited < seconds * 10; ++waited) {
    // A box is found as soon as it is made; its text is there once it shows.
    HWND box = FindWindowA("#32770", argv[1]);  // the dialog class of a message box
    if (box != nullptr && IsWindowVisible(box)) {
      std::string texts;
      EnumChildWindows(box, CollectStatic, reinterpret_cast<LPARAM>(&texts));
      if (!texts.empty()) {
        std::printf("%s\n%s", argv[1], texts.c_str());
        return 0;
      }
    }
    Sleep(100);
  }
  return 1;
}
