#pragma once

#include <string_view>

constexpr std::string_view HexDigits = "0123456789ABCDEF";

// The eight lines that open every page.
extern const std::string_view PageHeadLines[8];

// Creates or replaces the page for the block prefix given as argument 1 and
// writes it. Returns false, after writing the reason on StandardOutput, when
// the page could not be made; a prefix that is not hexadecimal raises
// EConvertError before any file is touched.
bool WriteCharsetPage();
