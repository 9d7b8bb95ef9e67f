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

namespace {

BOOL CALLBACK PrintStatic(HWND control, LPARAM) {
  char kind[16] = "";
  char text[1024] = "";
  GetClassNameA(control, kind, sizeof kind);
  if (lstrcmpiA(kind, "Static") == 0 && GetWindowTextA(control, text, sizeof text) > 0) {
    std::printf("%s\n", text);
  }
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  _setmode(_fileno(stdout), _O_BINARY);  // the box's own CR LF, byte for byte
  const long seconds = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 30;
  // The dialog class of a message box.
  for (long waited = 0; waited < seconds * 10; ++waited) {
    if (HWND box = FindWindowA("#32770", argv[1])) {
      std::printf("%s\n", argv[1]);
      EnumChildWindows(box, PrintStatic, 0);
      return 0;
    }
    Sleep(100);
  }
  return 1;
}
