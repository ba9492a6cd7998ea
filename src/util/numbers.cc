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
  // it, then a complete number of the grammar. Anything after it is left
  // over and fails.
  const char* start = text.data();
  const char* const end = start + text.size();
  while (start != end && is_c_space(*start)) ++start;
  const DecimalScan scan = scan_decimal(start, end);
  if (!scan.complete() || scan.end != end) return false;

  // The conversion rounds correctly, as the stream's does; a leading '+' is
  // not its syntax. Out of range (or short of a normal number) the stream
  // has the last word: it refuses an overflow but takes an underflow.
  if (*start == '+') ++start;
  double v = 0;
  const std::from_chars_result result = std::from_chars(start, end, v);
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
  const size_t start = leading_blanks(text);
  const DecimalScan scan = scan_decimal(text.data() + start, text.data() + text.size());
  if (!scan.complete() || scan.end != text.data() + text.size()) return false;

  // The grammar leaves only the range to the stream.
  return read_stream_double(text.substr(start), value);
}
