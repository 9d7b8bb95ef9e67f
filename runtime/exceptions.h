// The program's error objects. Each carries the address of the code that
// raised it, so the failure report can say where in the executable it was.
#pragma once

#include <string>
#include <utility>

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
