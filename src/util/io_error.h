// The one form of the messages about files that cannot be read or written:
// "Error reading NAME: reason" and "Error writing NAME: reason", the reason
// being the system's text for the error number.
#ifndef ZARQUEL_UTIL_IO_ERROR_H_
#define ZARQUEL_UTIL_IO_ERROR_H_

#include <string>

std::string read_error_message(const std::string& name, int error);
std::string write_error_message(const std::string& name, int error);
// "Error writing NAME: " followed by `reason` itself.
std::string write_error_message(const std::string& name, const std::string& reason);

#endif  // ZARQUEL_UTIL_IO_ERROR_H_
