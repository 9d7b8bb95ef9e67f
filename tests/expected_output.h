#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "app/charset_page.h"

// What the program must say, written out by hand, each line ended by CR LF.
inline constexpr std::string_view kArgumentRequired =
    "Une valeur hexa comprise entre 00 et FF est requise.\r\n";
// The Linux programs write the accented e in UTF-8 (C3 A9): these are what
// the unit tests, which run the Linux build of the program's code, expect.
inline constexpr std::string_view kCreationFailed =
    "Erreur en cr\xC3\xA9"
    "ation de fichier\r\n";
inline constexpr std::string_view kWriteFailed =
    "Erreur en \xC3\xA9"
    "criture de fichier\r\n";
// The Windows programs write it in the console's code page 850 (0x82).
inline constexpr std::string_view kCreationFailedCp850 =
    "Erreur en cr\x82"
    "ation de fichier\r\n";
inline constexpr std::string_view kWriteFailedCp850 =
    "Erreur en \x82"
    "criture de fichier\r\n";

// The name of the page for a block prefix, as typed.
inline std::string PageName(const std::string& prefix) {
  return "SET" + prefix + "00-" + prefix + "FF.htm";
}

inline std::string ReadGolden(const std::string& name) {
  std::ifstream in(std::string(GOLDEN_DIR) + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The page's length as its layout fixes it: the head lines, 472 bytes of fixed
// text, and each cell's 58 bytes plus the digits of its code point.
inline std::size_t ExpectedPageLength(int block) {
  std::size_t length = 472;
  for (std::string_view line : PageHeadLines) length += line.size();
  for (int n = block * 256; n < block * 256 + 256; ++n) length += 58 + std::to_string(n).size();
  return length;
}
