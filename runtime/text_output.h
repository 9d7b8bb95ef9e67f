// Buffered 8-bit text output for the page file and the console messages.
// Output errors are never raised: the last one is kept in PendingIoError, and
// while it is set every write to every stream is skipped, until someone takes
// it with TakeIoError.
#pragma once

#include <cstddef>
#include <string_view>

#include "runtime/os.h"

constexpr std::size_t kTextBufferSize = 128;
constexpr std::size_t kMaxFileName = 259;

// Codes the streams raise themselves, beside the system's own.
constexpr int kIoFileNotOpen = 103;
constexpr int kIoFileNotOpenForOutput = 105;

struct TextOutputFile {
  OsHandle handle = kInvalidHandle;
  bool open = false;
  char name[kMaxFileName + 1] = {};  // empty: the process's standard output
  char buffer[kTextBufferSize] = {};
  std::size_t count = 0;
  bool flushAfterStatement = false;
};

extern thread_local int PendingIoError;
extern TextOutputFile StandardOutput;

void AssignText(TextOutputFile& file, const char* name);
void OpenForOutput(TextOutputFile& file);
void WriteString(TextOutputFile& file, std::string_view text, int width = 0);
void WriteChar(TextOutputFile& file, char ch, int width = 0);
void EndStatement(TextOutputFile& file);
void EndLine(TextOutputFile& file);
void FlushText(TextOutputFile& file);
void CloseText(TextOutputFile& file);
int TakeIoError();
