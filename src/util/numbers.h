// The decimal number grammar and the rules by which a text "reads as a
// number", side by side.
//
// One scanner reads the grammar, scan_decimal(); every rule below takes
// what it found and decides. The rules serve the outputs they are named
// after; they differ on purpose at the edges, and stored documents rely on
// each, so none stands in for another. All read the point as the decimal
// mark, and none accepts "inf", "nan" or hexadecimal numbers.
//
//   rule (user)                    before    needs digits   beyond a double
//   ------------------------------ --------- -------------- ----------------
//   FieldSet::detect (importer)    nothing   none at all    DOUBLE; digits
//                                                           alone beyond 64
//                                                           bits are VARCHAR
//   SqlValue::read (bound values)  nothing   mantissa and   text; so is any
//                                            exponent       number in doubt
//   stream rule (plots, macros)    C space   mantissa and   fails (underflow
//                                            exponent       reads as 0)
//   decimal rule (REFORMAT cells)  blanks    mantissa and   as the stream rule
//                                            exponent
//   shorten_number's own reading   nothing   mantissa and   declines to the
//   (decimal_g6, LaTeX values)               exponent (at   stream rule
//                                            most 5)
//
// "before" is what may stand before the sign: nothing, spaces and tabs
// (blanks), or the C locale's white space (also \n, \v, \f, \r). After the
// number nothing may follow in any rule. "needs digits" tells whether a lone
// sign or point ("+", "."), a mantissa without digits ("e5") or an exponent
// without digits ("1e", "1e+") fail: FieldSet::detect takes all of them.
// The stream-end rule reads the same grammar but asks only where the
// stream's extraction stops, not whether it yields a number.
#ifndef ZARQUEL_UTIL_NUMBERS_H_
#define ZARQUEL_UTIL_NUMBERS_H_

#include <cstddef>
#include <string>

#include "util/strings.h"

// What scan_decimal() found: the longest prefix of the text of the form
//     [sign] digits ["." digits] [("e" | "E") [sign] digits]
// in which every run of digits may be empty, so that "", "+", "." and "e"
// are such prefixes too. The runs are the spans [whole, whole_end),
// [fraction, fraction_end) and [exponent, exponent_end) of the text; a part
// that is not there has an empty span.
struct DecimalScan {
  const char* whole;
  const char* whole_end;
  const char* fraction;
  const char* fraction_end;
  const char* exponent;
  const char* exponent_end;
  // The first character after the prefix.
  const char* end;
  bool negative;           // The sign is '-'.
  bool point;              // A '.' was read.
  bool has_exponent;       // An 'e' or 'E' was read.
  bool exponent_negative;  // The exponent's sign is '-'.

  size_t whole_digits() const { return static_cast<size_t>(whole_end - whole); }
  size_t fraction_digits() const { return static_cast<size_t>(fraction_end - fraction); }
  size_t exponent_digits() const { return static_cast<size_t>(exponent_end - exponent); }
  // At least one digit in the mantissa, and one in the exponent if there is
  // one: a number by every rule but FieldSet::detect.
  bool complete() const {
    return whole_digits() + fraction_digits() > 0 && (!has_exponent || exponent_digits() > 0);
  }
};

// Reads the grammar from `p` on, up to `end` at most.
inline DecimalScan scan_decimal(const char* p, const char* const end) {
  DecimalScan s;
  s.negative = s.point = s.has_exponent = s.exponent_negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    s.negative = *p == '-';
    ++p;
  }
  s.whole = p;
  while (p != end && is_digit(*p)) ++p;
  // Most texts end here: whole numbers, and words that are no numbers.
  s.whole_end = s.fraction = s.fraction_end = s.exponent = s.exponent_end = s.end = p;
  if (p == end) return s;
  if (*p == '.') {
    s.point = true;
    s.fraction = ++p;
    while (p != end && is_digit(*p)) ++p;
    s.fraction_end = s.exponent = s.exponent_end = s.end = p;
    if (p == end) return s;
  }
  if (*p == 'e' || *p == 'E') {
    s.has_exponent = true;
    ++p;
    if (p != end && (*p == '+' || *p == '-')) {
      s.exponent_negative = *p == '-';
      ++p;
    }
    s.exponent = p;
    while (p != end && is_digit(*p)) ++p;
    s.exponent_end = s.end = p;
  }
  return s;
}

// Stream rule: extracting one double from the whole of `text` the way an
// input stream does succeeds and leaves nothing over. Leading white space of
// any kind is skipped; "5 ", a lone sign or point, an incomplete exponent and
// a number beyond the range of a double fail. Sets `value` on success.
// Used where a value is written as a number: plot coordinates, macro values.
bool read_stream_double(const std::string& text, double& value);

// Stream-end rule: extracting a double from `text` reaches its end, whether or
// not the extraction succeeds. Unlike the stream rule, a lone sign, "1e" and
// "1e999" count; "5 " and "abc" do not. Used for the alignment of columns of
// the plain-text table.
bool extraction_reaches_end(const std::string& text);

// Decimal rule: after leading blanks (spaces, tabs), an optional sign, digits
// with an optional fraction (at least one digit in all), an optional exponent
// with at least one digit, and nothing after; the value must fit a double.
// Sets `value` on success. Used for the cells that REFORMAT formats.
bool parse_decimal_number(const std::string& text, double& value);

// Rounds up the `n` decimal digit characters of `digits`, the significant
// digits of a number whose first digit stands for 10^exponent, by one unit of
// the last: "129" becomes "130"; "999" becomes "100" with `exponent` one
// higher.
void round_digits_up(char* digits, size_t n, int& exponent);

// Appends the exponent part of a number in the form that printf's "%g"
// writes: "e", the sign, and at least two digits ("e+05", "e-123"). Requires
// |exponent| < 1000.
void append_exponent(std::string& out, int exponent);

#endif  // ZARQUEL_UTIL_NUMBERS_H_
