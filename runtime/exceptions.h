// The program's error objects. Each carries the address of the code that
// raised it, so the failure report can say where in the executable it was.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

// Where the call that leads to the caller was made, from the address it
// returns to: one byte back lies inside the call instruction itself, so the
// place named is the function that made the call, even when that call never
// returns and is the function's last instruction, which the return address
// would lie past. Thumb code's return address carries its mode in the lowest
// bit, which is no part of the place.
#define CHARSET_CALL_SITE() CallSite(__builtin_return_address(0))
inline const void* CallSite(const void* returnAddress) {
  auto at = reinterpret_cast<std::uintptr_t>(returnAddress);
#if defined(__arm__) && defined(__thumb__)
  at &= ~std::uintptr_t{1};
#endif
  return reinterpret_cast<const void*>(at - 1);  // NOLINT(performance-no-int-to-ptr): no data
}

class Exception {
 public:
  Exception(std::string message, const void* location)
      : message_(std::move(message)), location_(location) {}
  virtual ~Exception() = default;

  virtual const char* ClassName() const { return "Exception"; }
  const std::string& Message() const { return message_; }
  const void* Location() const { return location_; }

 private:
  std::string message_;
  const void* location_;
};

// A text that does not denote an integer.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "EConvertError"; }
};
