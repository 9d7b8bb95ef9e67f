/*
 * Splits a raw command line into words, scanning again from its start on each call and passing
 * over words until word n is reached.
 */
#include "runtime/command_line.h"

namespace {

bool IsBlank(unsigned char byte) { return byte >= 0x01 && byte <= 0x20; }

}  // namespace

std::string CommandLineWord(const char* commandLine, int n) {
  const auto* p = reinterpret_cast<const unsigned char*>(commandLine);
  std::string word;
  for (int i = 0; i <= n; ++i) {
    word.clear();
    for (;;) {
      while (IsBlank(*p)) ++p;
      // A pair of quotes between words is skipped along with the blanks around it, so for the line
      // a "" b word 1 is b.
      if (p[0] != '"' || p[1] != '"') break;
      p += 2;
    }
    while (*p > 0x20) {
      if (*p != '"') {
        word += static_cast<char>(*p++);
        continue;
      }
      for (++p; *p != '\0' && *p != '"'; ++p) word += static_cast<char>(*p);
      if (*p == '"') ++p;
    }
    // An empty word means the line ran out before word n.
    if (word.empty()) return word;
  }
  return word;
}
