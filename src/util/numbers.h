// The rules by which a text "reads as a number", side by side. Each serves
// the output it is named after; they differ on purpose at the edges (a lone
// sign, leading white space, "1e999"), and stored documents rely on each, so
// none stands in for another. All read the C locale's decimal point, and none
// accepts "inf", "nan" or hexadecimal numbers.
#ifndef ZARQUEL_UTIL_NUMBERS_H_
#define ZARQUEL_UTIL_NUMBERS_H_

#include <string>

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
