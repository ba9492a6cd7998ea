#include "document/directive.h"

#include <cctype>
#include <cstring>

#include "sql/conninfo_mask.h"
#include "util/notice.h"
#include "util/strings.h"

namespace {

const char kKeywordChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ-_";

// Whether `c` continues a word: an ASCII letter or digit, or a byte of a
// multi-byte UTF-8 character.
bool is_word_char(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 0x80 || std::isalnum(u) != 0;
}

}  // namespace

bool read_directive(const std::string& text, const std::vector<std::string>& known,
                    std::string& keyword, std::string& argument) {
  keyword = text.substr(0, text.find_first_not_of(kKeywordChars));
  bool is_known = false;
  for (const std::string& word : known) is_known = is_known || keyword == word;
  if (!is_known) {
    if (keyword.size() > 3 && keyword[0] != '-') print_notice("? maybe unknown keyword " + keyword);
    return false;
  }
  if (text.size() > keyword.size() && is_word_char(text[keyword.size()])) return false;
  argument = text.size() > keyword.size() ? text.substr(keyword.size() + 1) : std::string();
  return true;
}

std::string mask_directive(const std::string& text) {
  static const std::string kKeyword = "CONNECT";
  const size_t length = kKeyword.size();
  if (!starts_with(text, kKeyword) || text.size() <= length) return text;
  if (std::strchr(kKeywordChars, text[length]) != nullptr) return text;
  return text.substr(0, length + 1) + mask_db_spec(text.substr(length + 1));
}
