/*
 * Turns values into text that Markdown shows literally or keeps within one table cell, and tells
 * real comment openings from escaped ones.
 */
#include "markdown/markdown_text.h"

#include <cstring>

#include "util/strings.h"

std::string markdown_escape(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    // strchr also finds the terminating NUL, so without the first test a NUL byte would get a
    // backslash.
    if (c != '\0' && std::strchr("\\`*_[]<|~&", c) != nullptr) escaped += '\\';
    escaped += c;
  }
  return escaped;
}

bool is_escaped(std::string_view text, size_t pos) {
  size_t backslashes = 0;
  while (backslashes < pos && text[pos - backslashes - 1] == '\\') ++backslashes;
  // Backslashes pair up: after two the character is free, after three it is escaped.
  return backslashes % 2 == 1;
}

size_t find_comment_open(std::string_view line, size_t pos) {
  for (size_t at = line.find("<!--", pos); at != std::string_view::npos;
       at = line.find("<!--", at + 1)) {
    if (!is_escaped(line, at)) return at;
  }
  return std::string_view::npos;
}

std::string table_cell(const std::string& text) {
  const std::string line = single_line(text);
  std::string cell;
  cell.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '|' && (i == 0 || line[i - 1] != '\\')) cell += '\\';
    cell += line[i];
  }
  return cell;
}
