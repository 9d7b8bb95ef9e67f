// Arbitrary command lines through the word rule.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/command_line.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// The rule read the plain way: one byte at a time, a flag for being inside
// quotes, and a flag for whether the word has begun.
std::string Model(const std::string& line, int n) {
  std::size_t i = 0;
  std::string word;
  for (int w = 0; w <= n; ++w) {
    word.clear();
    while (true) {
      while (i < line.size() && static_cast<unsigned char>(line[i]) <= 0x20) ++i;
      if (line.compare(i, 2, "\"\"") != 0) break;
      i += 2;
    }
    bool quoted = false;
    for (; i < line.size(); ++i) {
      unsigned char byte = static_cast<unsigned char>(line[i]);
      if (byte == '"') {
        quoted = !quoted;
      } else if (byte <= 0x20 && !quoted) {
        break;
      } else {
        word += line[i];
      }
    }
    if (word.empty()) return word;
  }
  return word;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string line(reinterpret_cast<const char*>(data), size);
  line = line.substr(0, line.find('\0'));  // a NUL ends the command line
  for (int n = 0; n <= 3; ++n) {
    std::string word = CommandLineWord(line.c_str(), n);
    Check(word.find('"') == std::string::npos);
    Check(word.size() <= line.size());
    Check(word == Model(line, n));
  }
  // An empty pair of quotes before a word never makes a word of its own.
  Check(CommandLineWord(("x \"\"" + line).c_str(), 1) == CommandLineWord(("x " + line).c_str(), 1));
  return 0;
}
