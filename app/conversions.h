#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The integer a text denotes: leading spaces, an optional sign, then decimal
// digits, or "$" and at most eight significant hexadecimal digits. Anything
// else raises EConvertError "'<text>' is not a valid integer value".
std::int32_t TextToInteger(std::string_view text);

// Plain decimal: a "-" for negative values, no leading zeros, no padding.
std::string IntegerToText(std::int32_t n);
