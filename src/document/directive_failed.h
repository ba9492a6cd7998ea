// The failure of one directive's work, and the line that reports where a
// document failed.
#ifndef ZARQUEL_DOCUMENT_DIRECTIVE_FAILED_H_
#define ZARQUEL_DOCUMENT_DIRECTIVE_FAILED_H_

#include <cstddef>
#include <stdexcept>
#include <string>

// Raised by a processor when the work of a directive fails: what() is the
// complete message of the failure, unchanged; line() is the 1-based line of
// the directive's comment in the document as it was read.
class DirectiveFailed : public std::runtime_error {
 public:
  DirectiveFailed(const std::string& message, size_t line)
      : std::runtime_error(message), line_(line) {}

  size_t line() const { return line_; }

 private:
  size_t line_;
};

// "--- Failed processing NAME at line N.", or without " at line N" for a
// `line` of 0: a failure outside any directive.
std::string failed_processing_notice(const std::string& name, size_t line);

#endif  // ZARQUEL_DOCUMENT_DIRECTIVE_FAILED_H_
