#include "sql/sql_value.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "util/numbers.h"

namespace {

constexpr uint64_t kTwo53 = uint64_t{1} << 53;

// The places after the point that a fraction may have.
constexpr int kMaxPlaces = 21;

// 10^k for k = 0 .. 22: exact as doubles.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

using Wide = __int128;

Wide power_of_ten(int k) {
  Wide p = 1;
  for (int i = 0; i < k; ++i) p *= 10;
  return p;
}

// Whether m / 10^k (m below 2^53, 1 <= k <= kMaxPlaces), whose nearest
// double is `d`, lies at least 1/64 of the spacing of doubles away from the
// points where rounding to nearest changes from one double to the next.
// Then every conversion whose error stays below that gives `d` as well.
bool clear_of_midpoints(uint64_t m, int k, double d) {
  int e = 0;
  const double f = std::frexp(d, &e);  // d = f * 2^e, 0.5 <= f < 1
  const auto mantissa = static_cast<uint64_t>(std::ldexp(f, 53));
  // d = mantissa * 2^-shift; the value lies below 2^50, so shift > 0, and
  // above 10^-21, so shift < 123.
  const int shift = 53 - e;
  if (shift <= 0 || shift >= 123) return false;
  const Wide scale = power_of_ten(k);
  // (m / 10^k - d) * 10^k * 2^shift: below 2^53 * 10^21 * 2 in magnitude.
  const Wide diff = (static_cast<Wide>(m) << shift) - static_cast<Wide>(mantissa) * scale;
  // The spacing of doubles above d is 2^-shift, which is 10^k in these
  // units; below a power of two it is half that.
  const bool below_power_of_two = mantissa == (uint64_t{1} << 52) && diff < 0;
  const Wide distance = diff < 0 ? -diff : diff;
  return distance * (below_power_of_two ? 128 : 64) <= scale * 31;
}

}  // namespace

SqlValue SqlValue::read(std::string_view text) {
  SqlValue v = of_text(text);
  const char* const end = text.data() + text.size();
  const DecimalScan scan = scan_decimal(text.data(), end);
  if (scan.end != end) return v;
  const bool negative = scan.negative;
  const char* const whole = scan.whole;
  const char* const whole_end = scan.whole_end;
  if (!scan.point && !scan.has_exponent) {
    if (whole == whole_end) return v;  // Empty, or a sign alone.
    int64_t n = 0;
    if (scan.whole_digits() <= 18) {  // Below 10^18: no overflow.
      for (const char* p = whole; p != whole_end; ++p) n = n * 10 + (*p - '0');
      v.kind = kInteger;
      v.integer = negative ? -n : n;
      return v;
    }
    // from_chars takes a minus sign but no plus sign.
    const char* const from = negative ? text.data() : whole;
    const auto [ptr, ec] = std::from_chars(from, end, n);
    if (ec == std::errc() && ptr == end) {
      v.kind = kInteger;
      v.integer = n;
    }
    return v;
  }

  if (!scan.complete()) return v;  // No digit, or an exponent without one.
  const char* const fraction = scan.fraction;
  const char* const fraction_end = scan.fraction_end;
  long exponent = 0;
  for (const char* p = scan.exponent; p != scan.exponent_end; ++p) {
    if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
  }
  if (scan.exponent_negative) exponent = -exponent;

  // The digits of both parts as one sequence: digit i stands for
  // 10^(whole digits - 1 - i).
  const long whole_digits = whole_end - whole;
  const long digits = whole_digits + (fraction_end - fraction);
  const auto digit_at = [&](long i) {
    return i < whole_digits ? whole[i] - '0' : fraction[i - whole_digits] - '0';
  };
  long first = 0;
  while (first < digits && digit_at(first) == 0) ++first;
  if (first == digits) {  // Zero, in any notation.
    v.kind = kReal;
    v.real = negative ? -0.0 : 0.0;
    return v;
  }
  long last = digits - 1;
  while (digit_at(last) == 0) --last;
  if (last - first >= 16) return v;  // More than 16 significant digits.
  uint64_t m = 0;
  for (long i = first; i <= last; ++i) m = m * 10 + static_cast<uint64_t>(digit_at(i));
  if (m >= kTwo53) return v;
  // The value is m * 10^power.
  const long power = whole_digits - 1 - last + exponent;

  double d = 0;
  if (power >= 0) {
    if (power > 15) return v;
    uint64_t scale = 1;
    for (long i = 0; i < power; ++i) scale *= 10;
    if (m > (kTwo53 - 1) / scale) return v;
    d = static_cast<double>(m * scale);  // Exact: a whole number below 2^53.
  } else {
    if (power < -kMaxPlaces) return v;
    const int k = static_cast<int>(-power);
    // Correctly rounded: both operands are exact doubles.
    d = static_cast<double>(m) / kPowersOfTen[k];
    if (!clear_of_midpoints(m, k, d)) return v;
  }
  v.kind = kReal;
  v.real = negative ? -d : d;
  return v;
}
