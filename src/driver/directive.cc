#include "driver/directive.h"

#include <cctype>
#include <iostream>

namespace {

// Whether `c` continues a word: an ASCII letter or digit, or a byte of a
// multi-byte UTF-8 character.
bool is_word_char(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 0x80 || std::isalnum(u) != 0;
}

}  // namespace

bool read_directive(const std::string& text, std::initializer_list<const char*> known,
                    std::string& keyword, std::string& argument) {
  keyword = text.substr(0, text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ-_"));
  bool is_known = false;
  for (const char* word : known) is_known = is_known || keyword == word;
  if (!is_known) {
    if (keyword.size() > 3 && keyword[0] != '-')
      std::cerr << "? maybe unknown keyword " << keyword << std::endl;
    return false;
  }
  if (text.size() > keyword.size() && is_word_char(text[keyword.size()])) return false;
  argument = text.size() > keyword.size() ? text.substr(keyword.size() + 1) : std::string();
  return true;
}
