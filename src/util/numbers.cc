#include "util/numbers.h"

#include <charconv>
#include <locale>
#include <sstream>
#include <system_error>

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

// White space as the C locale's classification has it.
bool is_c_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The stream rule as the stream itself applies it; the reference that
// read_stream_double follows, and its answer where a value is out of range.
bool stream_extracts_double(const std::string& text, double& value) {
  ClassicStream in(text);
  double v = 0;
  in >> v;
  if (in.fail() || !in.eof()) return false;
  value = v;
  return true;
}

}  // namespace

void round_digits_up(char* digits, size_t n, int& exponent) {
  size_t k = n;
  while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
  if (k == 0) {
    digits[0] = '1';
    ++exponent;
  } else {
    ++digits[k - 1];
  }
}

void append_exponent(std::string& out, int exponent) {
  out += exponent < 0 ? "e-" : "e+";
  const int e = exponent < 0 ? -exponent : exponent;
  if (e >= 100) out += static_cast<char>('0' + e / 100);
  out += static_cast<char>('0' + e / 10 % 10);
  out += static_cast<char>('0' + e % 10);
}

bool read_stream_double(const std::string& text, double& value) {
  // What the stream's extraction takes in: white space as the C locale knows
  // it, then a sign, digits with a fraction (one digit at least) and an
  // exponent with digits. Anything after that is left over and fails.
  const size_t n = text.size();
  size_t i = 0;
  while (i < n && is_c_space(text[i])) ++i;
  size_t start = i;
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = skip_digits(text, i);
  if (i < n && text[i] == '.') {
    ++i;
    digits += skip_digits(text, i);
  }
  if (digits == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    if (skip_digits(text, i) == 0) return false;
  }
  if (i != n) return false;

  // The conversion rounds correctly, as the stream's does; a leading '+' is
  // not its syntax. Out of range (or short of a normal number) the stream
  // has the last word: it refuses an overflow but takes an underflow.
  if (text[start] == '+') ++start;
  const char* const end = text.data() + n;
  double v = 0;
  const std::from_chars_result result = std::from_chars(text.data() + start, end, v);
  if (result.ec != std::errc() || result.ptr != end) return stream_extracts_double(text, value);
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
