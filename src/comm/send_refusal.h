#pragma once
// A send that stops before a line goes out, for a reason that its log line and its message name
// (a character that the code cannot write, one that code page 932 lacks, an OSP file name).
#include <stdexcept>
#include <string>

struct SendRefusal : std::runtime_error {
  using std::runtime_error::runtime_error;
  virtual std::string LogText() const = 0;
  virtual std::string Message() const = 0;
};
