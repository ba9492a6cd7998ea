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

// The stream rule on the characters [start, end), which hold no white space
// before the number.
bool read_stream_span(const char* start, const char* const end, double& value) {
  const DecimalScan scan = scan_decimal(start, end);
  if (!scan.complete() || scan.end != end) return false;
  // The conversion rounds correctly, as the stream's does; a leading '+' is
  // not its syntax. Out of range (or short of a normal number) the stream
  // has the last word: it refuses an overflow but takes an underflow.
  const char* digits = *start == '+' ? start + 1 : start;
  double v = 0;
  const std::from_chars_result result = std::from_chars(digits, end, v);
  if (result.ec != std::errc() || result.ptr != end) {
    return stream_extracts_double(std::string(start, end), value);
  }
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
  return read_stream_span(start, end, value);
}

bool extraction_reaches_end(const std::string& text) {
  // The stream skips white space, then takes characters while they can
  // continue a number: a sign first, digits, one point before any exponent,
  // and an 'e' or 'E' only after a digit of the mantissa, with a sign right
  // after it. It reaches the end when nothing is left over.
  const char* start = text.data();
  const char* const end = start + text.size();
  while (start != end && is_c_space(*start)) ++start;
  const DecimalScan scan = scan_decimal(start, end);
  if (scan.has_exponent && scan.whole_digits() + scan.fraction_digits() == 0) return false;
  return scan.end == end;
}

bool parse_decimal_number(const std::string& text, double& value) {
  // The grammar is the stream rule's after the blanks; the stream rule then
  // leaves only the range to the stream.
  const char* const start = text.data() + leading_blanks(text);
  return read_stream_span(start, text.data() + text.size(), value);
}
