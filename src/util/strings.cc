#include "util/strings.h"

bool starts_with(const std::string& s, const std::string& prefix) {
  // compare() clamps the range to the length of s, so a shorter s is simply unequal.
  return s.compare(0, prefix.size(), prefix) == 0;
}

bool ends_with(const std::string& s, const std::string& suffix) {
  // The size test comes first because the subtraction would wrap around for a longer suffix.
  return s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string trim_spaces(std::string_view s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::string();
  return std::string(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

std::string to_lower_ascii(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

size_t leading_blanks(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && is_blank(line[i])) ++i;
  return i;
}

bool is_comment_line(std::string_view line, char comment) {
  const size_t first = leading_blanks(line);
  return first < line.size() && line[first] == comment;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // "a\n\nb" gives "a", "" and "b"; after a final newline start equals the size and the loop ends.
  while (start < text.size()) {
    const size_t nl = text.find('\n', start);
    if (nl == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

std::vector<std::string> split_words(const std::string& text, const char* separators) {
  std::vector<std::string> words;
  for (size_t pos = 0; (pos = text.find_first_not_of(separators, pos)) != std::string::npos;) {
    const size_t end = text.find_first_of(separators, pos);
    // For the last word end is npos; substr() clamps the length, and the next search from npos
    // ends the loop.
    words.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  return words;
}

std::string visible_nul(const std::string& text) {
  if (text.find('\0') == std::string::npos) return text;
  std::string shown;
  for (const char c : text) {
    if (c == '\0') {
      shown += "\\0";
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string single_line(std::string text) {
  for (char& c : text) {
    // Replaces byte for byte, so "\r\n" becomes two spaces.
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}
