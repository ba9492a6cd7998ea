#include "util/numbers.h"

#include <locale>
#include <sstream>

#include "util/strings.h"

namespace {

// A stream over `text` that reads numbers in the C locale.
class ClassicStream : public std::istringstream {
 public:
  explicit ClassicStream(const std::string& text) : std::istringstream(text) {
    imbue(std::locale::classic());
  }
};

// Moves i past a run of digits; returns how many there were.
size_t skip_digits(const std::string& s, size_t& i) {
  const size_t start = i;
  while (i < s.size() && is_digit(s[i])) ++i;
  return i - start;
}

}  // namespace

bool read_stream_double(const std::string& text, double& value) {
  ClassicStream in(text);
  double v = 0;
  in >> v;
  if (in.fail() || !in.eof()) return false;
  value = v;
  return true;
}

bool extraction_reaches_end(const std::string& text) {
  ClassicStream in(text);
  double v = 0;
  in >> v;
  return in.eof();
}

bool parse_decimal_number(const std::string& text, double& value) {
  size_t i = leading_blanks(text);
  const size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = skip_digits(text, i);
  if (i < text.size() && text[i] == '.') {
    ++i;
    digits += skip_digits(text, i);
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (skip_digits(text, i) == 0) return false;
  }
  if (i != text.size()) return false;

  // The grammar leaves only the range to the stream.
  return read_stream_double(text.substr(start), value);
}
