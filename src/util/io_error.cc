#include "util/io_error.h"

#include <cstring>

std::string read_error_message(const std::string& name, int error) {
  return "Error reading " + name + ": " + std::strerror(error);
}

std::string write_error_message(const std::string& name, int error) {
  return write_error_message(name, std::string(std::strerror(error)));
}

std::string write_error_message(const std::string& name, const std::string& reason) {
  return "Error writing " + name + ": " + reason;
}
