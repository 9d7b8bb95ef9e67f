// Arbitrary texts through TextToInteger.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/conversions.h"
#include "runtime/exceptions.h"

namespace {

// An abort is how the fuzzer learns that a check failed.
void Check(bool ok) {
  if (!ok) std::abort();
}

bool IsHexDigit(char ch) {
  return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f');
}

// Reads "   [+|-]$digits" with at most eight significant digits; false for
// anything else.
bool ReadHex(const std::string& text, std::int32_t* value) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return false;
  bool negative = text[i] == '-';
  if (text[i] == '+' || text[i] == '-') ++i;
  // A sign must be followed directly by '$'.
  if (i >= text.size() || text[i] != '$') return false;
  std::string digits = text.substr(i + 1);
  if (digits.empty()) return false;
  for (char ch : digits) {
    if (!IsHexDigit(ch)) return false;
  }
  std::size_t first = digits.find_first_not_of('0');
  // Leading zeros don't count, so "$0000000000FF" passes and nine significant digits fail; all
  // zeros leave first at npos and pass.
  if (first != std::string::npos && digits.size() - first > 8) return false;
  auto magnitude = static_cast<std::uint32_t>(std::strtoull(digits.c_str(), nullptr, 16));
  *value = static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
  return true;
}

bool LooksDecimal(const std::string& text) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return false;
  if (text[i] == '+' || text[i] == '-') ++i;
  // At least one digit must follow the optional sign, and trailing spaces fail.
  return i < text.size() && text.find_first_not_of("0123456789", i) == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::int32_t expected = 0;
  bool hex = ReadHex(text, &expected);
  try {
    std::int32_t value = TextToInteger(text);
    Check(hex || LooksDecimal(text));
    if (hex) Check(value == expected);
    if (!hex)
      Check(std::to_string(value) == std::to_string(std::strtoll(text.c_str(), nullptr, 10)));
  } catch (const EConvertError& error) {
    Check(!hex);
    if (LooksDecimal(text)) {
      long long value = std::strtoll(text.c_str(), nullptr, 10);
      // strtoll clamps longer numbers to its limits, which still count as out of range.
      Check(value < INT32_MIN || value > INT32_MAX);
    }
    Check(error.Message() == "'" + text + "' is not a valid integer value");
  }
  return 0;
}
