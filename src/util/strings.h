// Small byte-string helpers shared by every layer. They know ASCII only: no
// locale, and bytes of multi-byte UTF-8 characters are never letters, digits
// or blanks.
#ifndef ZARQUEL_UTIL_STRINGS_H_
#define ZARQUEL_UTIL_STRINGS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A space or a tab.
inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Whether `s` begins / ends with the bytes of `affix`; letter case matters.
bool starts_with(const std::string& s, const std::string& prefix);
bool ends_with(const std::string& s, const std::string& suffix);

// `s` without the spaces (not tabs) at its start and end.
std::string trim_spaces(std::string_view s);

// `s` with the ASCII capitals A-Z made small.
std::string to_lower_ascii(std::string s);

// The number of blanks at the start of `line`.
size_t leading_blanks(std::string_view line);

// Whether the first byte of `line` after its leading blanks is `comment`.
bool is_comment_line(std::string_view line, char comment);

// Splits `text` at newlines: a final newline adds no empty line, "" gives none.
std::vector<std::string> split_lines(const std::string& text);

// `text` with every line feed and carriage return made a blank, for output
// that must stay on its one line.
std::string single_line(std::string text);

// `text` with every NUL byte written as the two characters "\0", for
// messages, which travel as C strings and would end at the first NUL.
std::string visible_nul(const std::string& text);

// The words of `text`: its runs of bytes that are none of `separators`.
std::vector<std::string> split_words(const std::string& text, const char* separators);

#endif  // ZARQUEL_UTIL_STRINGS_H_
