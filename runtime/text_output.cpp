#include "runtime/text_output.h"

#include <cstring>

thread_local int PendingIoError = 0;
TextOutputFile StandardOutput;

namespace {

void Record(int error) {
  if (error != 0) PendingIoError = error;
}

// Hands the waiting bytes to the system in one call, even when none wait.
void WriteOut(TextOutputFile& file) {
  int error = TheOs().WriteFile(file.handle, file.buffer, file.count);
  file.count = 0;
  Record(error);
}

bool ReadyToPut(const TextOutputFile& file) {
  if (PendingIoError != 0) return false;
  if (!file.open) {
    PendingIoError = kIoFileNotOpenForOutput;
    return false;
  }
  return true;
}

// Once a write has failed the rest of the text still goes into the buffer;
// only later operations see the pending error.
__attribute__((noinline)) void PutAcrossBlocks(TextOutputFile& file, const char* bytes,
                                               std::size_t size) {
  while (size > 0) {
    std::size_t room = kTextBufferSize - file.count;
    std::size_t part = size < room ? size : room;
    std::memcpy(file.buffer + file.count, bytes, part);
    file.count += part;
    bytes += part;
    size -= part;
    if (file.count == kTextBufferSize) WriteOut(file);
  }
}

// Most pieces fit in what is left of the buffer; that path is kept short, as
// the page is written piece by piece.
void Put(TextOutputFile& file, const char* bytes, std::size_t size) {
  if (size < kTextBufferSize - file.count) {
    std::memcpy(file.buffer + file.count, bytes, size);
    file.count += size;
    return;
  }
  PutAcrossBlocks(file, bytes, size);
}

void PutBlanks(TextOutputFile& file, std::size_t n) {
  for (; n > 0; --n) Put(file, " ", 1);
}

}  // namespace

void AssignText(TextOutputFile& file, const char* name) {
  file = TextOutputFile{};
  std::strncpy(file.name, name, kMaxFileName);
}

void OpenForOutput(TextOutputFile& file) {
  if (file.open) CloseText(file);
  int error = 0;
  if (file.name[0] == '\0') {
    file.handle = TheOs().StandardOutputHandle();
    file.flushAfterStatement = true;
  } else {
    file.handle = TheOs().CreateOrTruncate(file.name, &error);
    if (error == 0) file.flushAfterStatement = TheOs().IsCharacterDeviceOrPipe(file.handle);
  }
  file.count = 0;
  file.open = error == 0;
  Record(error);
}

void WriteString(TextOutputFile& file, std::string_view text, int width) {
  if (!ReadyToPut(file)) return;
  if (width > 0 && static_cast<std::size_t>(width) > text.size()) {
    PutBlanks(file, static_cast<std::size_t>(width) - text.size());
  }
  Put(file, text.data(), text.size());
}

void WriteChar(TextOutputFile& file, char ch, int width) {
  if (!ReadyToPut(file)) return;
  if (width > 1) PutBlanks(file, static_cast<std::size_t>(width) - 1);
  Put(file, &ch, 1);
}

void EndStatement(TextOutputFile& file) {
  if (PendingIoError == 0 && file.open && file.flushAfterStatement) WriteOut(file);
}

void EndLine(TextOutputFile& file) {
  WriteString(file, "\r\n");
  EndStatement(file);
}

void FlushText(TextOutputFile& file) {
  if (!file.open) {
    PendingIoError = kIoFileNotOpen;
    return;
  }
  WriteOut(file);
}

void CloseText(TextOutputFile& file) {
  if (!file.open) {
    PendingIoError = kIoFileNotOpen;
    return;
  }
  WriteOut(file);
  Record(TheOs().CloseHandle(file.handle));
  file.handle = kInvalidHandle;
  file.open = false;
}

int TakeIoError() {
  int error = PendingIoError;
  PendingIoError = 0;
  return error;
}
