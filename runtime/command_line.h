#pragma once

#include <string>

// Word n of a raw command line (word 0 names the program), or "" when the line
// holds fewer words. Blanks and control characters separate words; a double
// quote opens a stretch that runs to the next double quote or the end of the
// line, and is itself never part of a word; a pair of quotes at the start of a
// word is dropped. There is no escape character.
std::string CommandLineWord(const char* commandLine, int n);
