#include "reformat/comma_grouping.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <system_error>

namespace {

// `v` in fixed notation with `precision` decimals into [buf, end); the end
// of what was written, or null when it does not fit.
char* write_fixed(char* buf, char* end, double v, int precision) {
  const std::to_chars_result written =
      std::to_chars(buf, end, v, std::chars_format::fixed, precision);
  return written.ec == std::errc() ? written.ptr : nullptr;
}

}  // namespace

void append_grouped_fixed(std::string& out, double v, int precision, int width,
                          const std::string& group) {
  if (precision < 0) precision = 6;
  // Most numbers fit the buffer on the stack; the largest need 309 integer
  // digits besides the sign, the point and the decimals.
  char small[64];
  std::unique_ptr<char[]> large;
  char* buf = small;
  char* end = write_fixed(small, small + sizeof small, v, precision);
  if (end == nullptr) {
    const size_t size = 320 + static_cast<size_t>(precision);
    large = std::make_unique<char[]>(size);
    buf = large.get();
    end = write_fixed(buf, buf + size, v, precision);
    if (end == nullptr) return;  // Not reached: no double needs more.
  }

  // The sign, the integer digits, and the rest (the point and decimals, or
  // "inf"/"nan", which are not grouped).
  const char* digits = buf;
  if (digits != end && (*digits == '-' || *digits == '+')) ++digits;
  const char* rest = digits;
  while (rest != end && *rest >= '0' && *rest <= '9') ++rest;
  const size_t integer = static_cast<size_t>(rest - digits);
  const size_t separators = integer > 0 ? (integer - 1) / 3 : 0;
  const size_t length = static_cast<size_t>(end - buf) + separators;
  if (width > 0 && static_cast<size_t>(width) > length)
    out.append(static_cast<size_t>(width) - length, ' ');
  out.append(buf, static_cast<size_t>(digits - buf));
  for (size_t k = 0; k < integer; ++k) {
    if (k > 0 && (integer - k) % 3 == 0) out += group;
    out += digits[k];
  }
  out.append(rest, static_cast<size_t>(end - rest));
}
