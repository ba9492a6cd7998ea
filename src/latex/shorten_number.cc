#include "latex/shorten_number.h"

#include <charconv>
#include <cstring>

#include "util/numbers.h"

namespace {

// Writes "%g" of the number that `text` reads as straight from its decimal
// digits: rounded to six digits, they give what "%g" gives for the double
// nearest to them, since that double lies within 1.2e-10 of a sixth-digit
// unit of the text. Declines (false) where that is not certain, or not
// simple: digits within 1e-9 of a unit of halfway, zero, magnitudes beyond
// 1e300 or below 1e-300, and any text but a sign, digits with an optional
// fraction and an optional exponent.
bool decimal_g6(const std::string& text, std::string& out) {
  const char* const end = text.data() + text.size();
  const DecimalScan scan = scan_decimal(text.data(), end);
  if (!scan.complete() || scan.end != end || scan.exponent_digits() > 5) return false;

  // The first 15 significant digits, and the decimal exponent of the first.
  char sig[15];
  size_t count = 0;
  int exponent = -1;
  for (const char* p = scan.whole; p != scan.whole_end; ++p) {
    if (count == 0 && *p == '0') continue;
    if (count < sizeof sig) sig[count++] = *p;
    ++exponent;
  }
  for (const char* p = scan.fraction; p != scan.fraction_end; ++p) {
    if (count == 0 && *p == '0') {
      --exponent;
      continue;
    }
    if (count < sizeof sig) sig[count++] = *p;
  }
  if (count == 0) return false;
  int power = 0;
  for (const char* p = scan.exponent; p != scan.exponent_end; ++p) power = power * 10 + (*p - '0');
  exponent += scan.exponent_negative ? -power : power;
  if (exponent > 300 || exponent < -300) return false;

  // Halfway or within 1e-9 of it: the double may lie on either side.
  while (count < sizeof sig) sig[count++] = '0';
  if (std::memcmp(sig + 6, "499999999", 9) == 0 || std::memcmp(sig + 6, "500000000", 9) == 0)
    return false;
  if (sig[6] >= '5') round_digits_up(sig, 6, exponent);
  size_t used = 6;  // without trailing zeros
  while (used > 1 && sig[used - 1] == '0') --used;

  out.clear();
  if (scan.negative) out += '-';
  if (exponent < -4 || exponent >= 6) {
    out += sig[0];
    if (used > 1) {
      out += '.';
      out.append(sig + 1, used - 1);
    }
    append_exponent(out, exponent);
  } else if (exponent >= 0) {
    const size_t whole = static_cast<size_t>(exponent) + 1;
    out.append(sig, whole);
    if (used > whole) {
      out += '.';
      out.append(sig + whole, used - whole);
    }
  } else {
    out += "0.";
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out.append(sig, used);
  }
  return true;
}

}  // namespace

std::string shorten_number(const std::string& value) {
  if (value.size() <= 8) return value;
  std::string shortened;
  if (decimal_g6(value, shortened)) return shortened;
  double number = 0;
  if (!read_stream_double(value, number)) return value;
  // Six significant digits the way printf's "%g" writes them.
  char buf[32];
  const std::to_chars_result result =
      std::to_chars(buf, buf + sizeof buf, number, std::chars_format::general, 6);
  return std::string(buf, result.ptr);
}
