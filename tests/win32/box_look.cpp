// Shows each kind of box through the real Windows layer and reads back how it
// looks: its caption, which stock icon it shows and which buttons it has,
// and whether it holds up the whole program (task-modal) or only its window.
// Another program cannot compare a box's icon with a stock one, as icon
// handles belong to the process that loaded them; so the box is read from a
// second thread of this one, which then answers it. One line a box:
//   KIND: caption "CAPTION", icon NAME, buttons NAME..., TASKMODAL|APPLMODAL,
//   N allocations
// where N counts what the program's own code asked of the heap on the way
// to the box (the system's calls beneath are not counted): the failure
// report is shown when no memory may be left.
// Run under Wine with a display (xvfb-run).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "runtime/os.h"

namespace {
// Set while the showing thread is inside ShowBox.
DWORD countedThread = 0;
long allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
  if (GetCurrentThreadId() == countedThread) ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

struct Look {
  std::string caption;
  std::string icon = "none";
  std::string buttons;
  bool taskModal = false;
  bool seen = false;
};

// A box with no owner is task-modal when the other windows of its thread
// were disabled while it shows; the test shows it from a thread that has
// one window of its own for that reason.
HWND ownWindow = nullptr;

std::string IconName(HICON icon) {
  const struct {
    LPCSTR id;
    const char* name;
  } stock[] = {{IDI_ERROR, "error"},
               {IDI_INFORMATION, "information"},
               {IDI_WARNING, "warning"},
               {IDI_QUESTION, "question"}};
  for (const auto& s : stock) {
    if (icon == LoadIconA(nullptr, s.id)) return s.name;
  }
  return icon == nullptr ? "none" : "other";
}

BOOL CALLBACK ReadControl(HWND control, LPARAM param) {
  Look& look = *reinterpret_cast<Look*>(param);  // NOLINT(performance-no-int-to-ptr)
  char kind[16] = "";
  GetClassNameA(control, kind, sizeof kind);
  if (lstrcmpiA(kind, "Static") == 0) {
    auto icon = reinterpret_cast<HICON>(  // NOLINT(performance-no-int-to-ptr)
        SendMessageA(control, STM_GETICON, 0, 0));
    if (icon != nullptr) look.icon = IconName(icon);
  } else if (lstrcmpiA(kind, "Button") == 0 && IsWindowVisible(control)) {
    char text[64] = "";
    GetWindowTextA(control, text, sizeof text);
    std::string name;
    for (const char* c = text; *c != '\0'; ++c) {
      if (*c != '&') name += *c;
    }
    look.buttons += " " + name;
  }
  return TRUE;
}

// Finds the box, reads it, and answers it with its first button.
DWORD WINAPI Reader(LPVOID param) {
  Look& look = *static_cast<Look*>(param);
  for (int tries = 0; tries < 300 && !look.seen; ++tries) {
    Sleep(100);
    HWND box = FindWindowA("#32770", look.caption.c_str());
    if (box == nullptr || !IsWindowVisible(box)) continue;
    EnumChildWindows(box, ReadControl, reinterpret_cast<LPARAM>(&look));
    look.taskModal = !IsWindowEnabled(ownWindow);
    look.seen = true;
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    PostMessageA(box, WM_CLOSE, 0, 0);
  }
  return 0;
}

void Show(const char* name, Os& os, const char* caption, BoxKind kind) {
  Look look;
  look.caption = caption;
  // As long as a report may be, so no copy of it could fit in a string's
  // own room.
  const std::string text(259, 'x');
  HANDLE reader = CreateThread(nullptr, 0, Reader, &look, 0, nullptr);
  allocations = 0;
  countedThread = GetCurrentThreadId();
  os.ShowBox(text, caption, kind);
  countedThread = 0;
  WaitForSingleObject(reader, 40000);
  CloseHandle(reader);
  if (!look.seen) {
    std::printf("%s: no box\n", name);
    return;
  }
  std::printf("%s: caption \"%s\", icon %s, buttons%s, %s, %ld allocations\n", name, caption,
              look.icon.c_str(), look.buttons.c_str(), look.taskModal ? "TASKMODAL" : "APPLMODAL",
              allocations);
}

}  // namespace

int main(int argc, char** argv) {
  ownWindow = CreateWindowA("STATIC", "box_look", 0 /* an overlapped window */, 0, 0, 10, 10,
                            nullptr, nullptr, nullptr, nullptr);
  Os& os = RealOs(argc, argv);
  Show("error", os, "charset", BoxKind::kError);
  Show("failure report", os, "Application Error", BoxKind::kFailureReport);
  DestroyWindow(ownWindow);
  return 0;
}
