/*
 * Both functions take the error number as an argument, since later calls may change errno.
 */
#include "util/io_error.h"

#include <cstring>

std::string read_error_message(const std::string& name, int error) {
  return "Error reading " + name + ": " + std::strerror(error);
}

std::string write_error_message(const std::string& name, int error) {
  return "Error writing " + name + ": " + std::strerror(error);
}
