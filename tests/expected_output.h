#pragma once

#include <cstdlib>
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

// The golden pages, where the build found them, or in CHARSET_GOLDEN_DIR
// when a copy of the suite runs elsewhere.
inline std::string ReadGolden(const std::string& name) {
  const char* dir = std::getenv("CHARSET_GOLDEN_DIR");
  std::ifstream in(std::string(dir != nullptr ? dir : GOLDEN_DIR) + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Replaces every `from` in text with `to`.
inline std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The page of any block, made from the golden page of block 04, which holds
// the page's every byte: the prefix as typed in the title, the heading, the
// column headers and the labels, and the block's own numbers in the cells.
inline std::string ExpectedPage(const std::string& prefix, int block) {
  std::string page = ReadGolden("SET0400-04FF.htm");
  page = ReplaceAll(page, "0400-04FF", prefix + "00-" + prefix + "FF");
  page = ReplaceAll(page, "<TD>04", "<TD>" + prefix);
  page = ReplaceAll(page, "<BR>U04", "<BR>U" + prefix);
  std::string numbered;
  std::size_t from = 0;
  for (std::size_t at; (at = page.find("&#", from)) != std::string::npos;) {
    std::size_t end = page.find(';', at);
    const int n = std::stoi(page.substr(at + 2, end - at - 2)) - 0x400 + block * 256;
    numbered += page.substr(from, at + 2 - from) + std::to_string(n);
    from = end;
  }
  return numbered + page.substr(from);
}

// The page's length for a block: that of the golden page, with the block's
// numbers in place of block 04's.
inline std::size_t ExpectedPageLength(int block) { return ExpectedPage("xx", block).size(); }
