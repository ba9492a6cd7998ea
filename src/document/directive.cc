/*
 * Splits a comment's text into keyword and argument, using one character set and one word-boundary
 * test. read_directive also checks the keyword against the caller's table; when it has warned
 * about an unknown one, the caller can ask closest_keyword for a suggestion. mask_directive
 * prepares the text for echoing.
 */
#include "document/directive.h"

#include <algorithm>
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
  // std::isalnum is undefined for the negative values that a plain char may hold for UTF-8 bytes.
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 0x80 || std::isalnum(u) != 0;
}

// Whether the keyword that takes the first `size` characters of `text` is
// a word of its own: no letter or digit follows it directly.
bool ends_word(const std::string& text, size_t size) {
  return text.size() <= size || !is_word_char(text[size]);
}

}  // namespace

bool read_directive(const std::string& text, const std::vector<std::string>& known,
                    std::string& keyword, std::string& argument, bool* warned) {
  keyword = text.substr(0, text.find_first_not_of(kKeywordChars));
  bool is_known = false;
  for (const std::string& word : known) is_known = is_known || keyword == word;
  if (!is_known) {
    if (keyword.size() > 3 && keyword[0] != '-') {
      print_warning("? maybe unknown keyword " + keyword);
      if (warned != nullptr) *warned = true;
    }
    return false;
  }
  // With SQL known, "SQLite is" yields that keyword followed by 'i', so it is passed over without
  // a warning.
  if (!ends_word(text, keyword.size())) return false;
  argument = text.size() > keyword.size() ? text.substr(keyword.size() + 1) : std::string();
  return true;
}

std::string directive_keyword(const std::string& text) {
  const size_t size = std::min(text.find_first_not_of(kKeywordChars), text.size());
  return ends_word(text, size) ? text.substr(0, size) : std::string();
}

std::string closest_keyword(const std::string& word, const std::vector<std::string>& known) {
  std::string best;
  // One above the largest accepted distance; the strict comparison below keeps the first candidate
  // on a tie.
  size_t best_distance = 3;
  for (const std::string& candidate : known) {
    // Edit distance by rows of the usual table.
    std::vector<size_t> row(candidate.size() + 1);
    for (size_t j = 0; j <= candidate.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= word.size(); ++i) {
      // `diagonal` holds the previous row's value at j - 1, which the single row has already
      // overwritten. For "SQK" against "SQL" the last row ends in 1.
      size_t diagonal = row[0];
      row[0] = i;
      for (size_t j = 1; j <= candidate.size(); ++j) {
        const size_t above = row[j];
        row[j] = std::min(
            {above + 1, row[j - 1] + 1, diagonal + (word[i - 1] == candidate[j - 1] ? 0 : 1)});
        diagonal = above;
      }
    }
    if (row.back() < best_distance) {
      best_distance = row.back();
      best = candidate;
    }
  }
  // Distance 0 means the word is itself known, which gives no suggestion.
  return best_distance >= 1 ? best : std::string();
}

std::string mask_directive(const std::string& text) {
  static const std::string kKeyword = "CONNECT";
  const size_t length = kKeyword.size();
  if (!starts_with(text, kKeyword) || text.size() <= length) return text;
  // A keyword character here makes a longer word, such as "CONNECT-X", which is not this
  // directive.
  if (std::strchr(kKeywordChars, text[length]) != nullptr) return text;
  return text.substr(0, length + 1) + mask_db_spec(text.substr(length + 1));
}
