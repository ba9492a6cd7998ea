#include "sql/sqlite_number_text.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include "util/numbers.h"

namespace {

// How far from halfway, in ten-thousandths of the 15th digit, a value must be
// for the engine's rounding to be certain. The engine's own error stays
// below 0.003 of a digit; each factor 1e100 by which it scales a large
// number adds up to 0.016 more (the constant 1e100 is not exact in binary).
int halfway_margin(int exponent) {
  const int hundreds = exponent >= 100 ? exponent / 100 : 0;
  return 60 + 200 * hundreds;
}

// The text without asking whether the engine writes this way.
bool format_real(double value, std::string& text) {
  if (!std::isfinite(value)) return false;
  if (value == 0) {
    text = "0.0";
    return true;
  }

  // 19 significant digits, exactly rounded: "d.dddddddddddddddddde-XX".
  char buf[40];
  const std::to_chars_result written =
      std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 18);
  if (written.ec != std::errc() || written.ptr - buf < 24 || buf[20] != 'e') return false;
  int exponent = 0;
  std::from_chars(buf + 22, written.ptr, exponent);
  if (buf[21] == '-') exponent = -exponent;

  // The first 15 digits, and the next four as the part of a 15th digit.
  char digits[15];
  digits[0] = buf[0];
  std::memcpy(digits + 1, buf + 2, 14);
  const int rest =
      (buf[16] - '0') * 1000 + (buf[17] - '0') * 100 + (buf[18] - '0') * 10 + (buf[19] - '0');
  if (std::abs(rest - 5000) <= halfway_margin(exponent)) return false;
  if (rest > 5000) round_digits_up(digits, 15, exponent);
  size_t used = 15;  // without trailing zeros
  while (used > 1 && digits[used - 1] == '0') --used;

  std::string out;
  if (value < 0) out += '-';
  if (exponent < -4 || exponent > 14) {
    out += digits[0];
    out += '.';
    if (used > 1) {
      out.append(digits + 1, used - 1);
    } else {
      out += '0';
    }
    append_exponent(out, exponent);
  } else if (exponent >= 0) {
    const size_t whole = static_cast<size_t>(exponent) + 1;
    out.append(digits, whole);
    out += '.';
    if (used > whole) {
      out.append(digits + whole, used - whole);
    } else {
      out += '0';
    }
  } else {
    out += "0.";
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out.append(digits, used);
  }
  text = std::move(out);
  return true;
}

// Whether the linked engine writes a set of values of every form exactly as
// format_real does.
bool engine_writes_reals_so() {
  // Fixed and exponent forms, ".0" added, carries, signs, zeros, the
  // edges of the range.
  // clang-format off
  static const double kProbes[] = {
      0.0, -0.0, 1.0, -2.5, 0.1, 0.30000000000000004, 1.0 / 3, 2.0 / 3, 100.0,
      1e14, 1e15, -1e15, 1e20, 123456789012345.0, 1234567890123456.0, 99999999999999.95,
      0.0001, 1e-5, -1.5e-7, 9.87654321e-5, 1e100, 1.23456e202, 2.5e-300,
      4.9406564584124654e-324, 1.7976931348623157e308};
  // clang-format on
  sqlite3* db = nullptr;
  sqlite3_stmt* stmt = nullptr;
  bool same = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                              nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, "SELECT CAST(?1 AS TEXT)", -1, &stmt, nullptr) == SQLITE_OK;
  for (const double probe : kProbes) {
    if (!same) break;
    std::string mine;
    if (!format_real(probe, mine)) continue;
    sqlite3_bind_double(stmt, 1, probe);
    same = sqlite3_step(stmt) == SQLITE_ROW;
    const unsigned char* engine = same ? sqlite3_column_text(stmt, 0) : nullptr;
    same = engine != nullptr && mine == reinterpret_cast<const char*>(engine);
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return same;
}

}  // namespace

std::string sqlite_integer_text(int64_t value) {
  char buf[24];
  const std::to_chars_result written = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, written.ptr);
}

bool sqlite_real_text(double value, std::string& text) {
  static const bool engine_agrees = engine_writes_reals_so();
  return engine_agrees && format_real(value, text);
}
