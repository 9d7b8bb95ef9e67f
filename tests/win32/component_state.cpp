// Asks Windows Installer how one component of an installed product stands,
// as Windows itself judges it by the component's key path: prints the
// INSTALLSTATE number (3 INSTALLSTATE_LOCAL, 2 INSTALLSTATE_ABSENT: its key
// file is gone) and the path it names.
//   component_state.exe {PRODUCT-CODE} {COMPONENT-GUID}
#include <windows.h>
#include <msi.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: component_state {PRODUCT-CODE} {COMPONENT-GUID}\n", stderr);
        return 2;
    }
    char path[MAX_PATH] = "";
    DWORD size = MAX_PATH;
    const INSTALLSTATE state = MsiGetComponentPathA(argv[1], argv[2], path, &size);
    std::printf("%d %s\n", static_cast<int>(state), path);
    return 0;
}
