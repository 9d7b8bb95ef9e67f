#include "app/conversions.h"

#include "runtime/exceptions.h"

namespace {

// Kept out of line so the address it records is that of the conversion that
// failed, not of this helper.
[[noreturn]] __attribute__((noinline)) void RaiseConvertError(std::string_view text) {
  throw EConvertError("'" + std::string(text) + "' is not a valid integer value",
                      CHARSET_CALL_SITE());
}

// The digit's value, or 99 for a byte that is no digit in any base used here.
unsigned DigitValue(char ch) {
  if (ch >= '0' && ch <= '9') return static_cast<unsigned>(ch - '0');
  if (ch >= 'A' && ch <= 'F') return static_cast<unsigned>(ch - 'A' + 10);
  if (ch >= 'a' && ch <= 'f') return static_cast<unsigned>(ch - 'a' + 10);
  return 99;
}

}  // namespace

// Kept a function of its own, wherever the build might inline it: the
// failure report names the place in it where a conversion failed.
__attribute__((noinline)) std::int32_t TextToInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  if (i == text.size()) RaiseConvertError(text);

  const unsigned base = hex ? 16 : 10;
  // Hexadecimal wraps into 32 bits ($FFFFFFFF is -1) but takes at most eight
  // significant digits; decimal must stay within the 32-bit range.
  const std::uint64_t limit = hex ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
  std::uint64_t value = 0;
  for (; i < text.size(); ++i) {
    unsigned digit = DigitValue(text[i]);
    if (digit >= base) RaiseConvertError(text);
    value = value * base + digit;
    if (value > limit) RaiseConvertError(text);
  }
  auto magnitude = static_cast<std::uint32_t>(value);
  return static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
}

std::string IntegerToText(std::int32_t n) {
  char digits[11];
  char* end = digits + sizeof digits;
  char* p = end;
  std::uint32_t magnitude =
      n < 0 ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (n < 0) *--p = '-';
  return std::string(p, end);
}
