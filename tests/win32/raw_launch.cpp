// Starts a program with an exact command line, byte for byte, so tests can
// see how the program cuts its own command line into words. Tests reach it
// through Wine, whose own argument quoting would get in the way; hence the
// command line comes from a file.
//   raw_launch [--no-stdout] COMMAND_LINE_FILE [FILE_TO_HOLD [shared]]
// With FILE_TO_HOLD, that file is held open while the program runs: without
// any sharing, or with "shared" sharing it for reading and writing. With --no-stdout the program
// gets no standard output at all, as when Explorer starts it. The exit status is the program's.
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  const bool noStdout = argc > 1 && std::string(argv[1]) == "--no-stdout";
  if (noStdout) {
    --argc;
    ++argv;
  }
  if (argc < 2) return 125;
  std::string commandLine;
  if (FILE* in = std::fopen(argv[1], "rb")) {
    for (int ch; (ch = std::fgetc(in)) != EOF;) commandLine += static_cast<char>(ch);
    static_cast<void>(std::fclose(in));  // read only: nothing to lose
  } else {
    return 126;
  }

  HANDLE held = INVALID_HANDLE_VALUE;
  if (argc > 2) {
    const DWORD sharing =
        argc > 3 && std::string(argv[3]) == "shared" ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0;
    held = CreateFileA(argv[2], GENERIC_READ | GENERIC_WRITE, sharing, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) return 124;
  }

  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = noStdout ? nullptr : GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return 127;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  return static_cast<int>(status);
}
