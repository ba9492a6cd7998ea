/*
 * Formats the line reporting a failed document, with its position when known.
 */
#include "document/directive_failed.h"

std::string failed_processing_notice(const std::string& name, size_t line) {
  std::string notice = "--- Failed processing " + name;
  if (line != 0) notice += " at line " + std::to_string(line);
  return notice + ".";
}
