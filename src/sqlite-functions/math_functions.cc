/*
 * Computes the SQL math functions on the values SQLite passes in. Most callbacks check their
 * argument count and hand a small double function to real_function or real_function2, which deal
 * with NULL, clear errno, make the call and set a result or an error. sign, square, ceil and floor
 * branch on the value type instead, so that integers stay exact. Returning without setting a
 * result yields NULL, and SQLite turns a NaN result into NULL too.
 */
#include "sqlite-functions/math_functions.h"

#include <sqlite3.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "sqlite-functions/argument_check.h"

namespace {

constexpr double kPi = 3.141592653589793;

// When the math library's error number is tested.
enum class ErrnoTest { kNever, kAlways, kWhenNotANumber };

// Common body of the one-argument real functions.
void real_function(sqlite3_context* context, sqlite3_value* arg, double (*function)(double),
                   ErrnoTest test) {
  if (sqlite3_value_type(arg) == SQLITE_NULL) return;
  const double x = sqlite3_value_double(arg);
  // Library functions set errno on failure but do not clear it on success, so a stale value from
  // earlier code would otherwise be reported.
  errno = 0;
  const double result = function(x);
  // Without the test the computed value goes through as it is: the sine of infinity is NaN and
  // ends as NULL, not as an error.
  const bool tested =
      test == ErrnoTest::kAlways || (test == ErrnoTest::kWhenNotANumber && std::isnan(result));
  if (tested && errno != 0) {
    sqlite3_result_error(context, std::strerror(errno), -1);
    return;
  }
  sqlite3_result_double(context, result);
}

bool either_null(sqlite3_value** argv) {
  return sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL;
}

// Sets function(a, b) of the two arguments as a real, or NULL when either is
// NULL; an errno left by the function becomes an SQL error with its text.
void real_function2(sqlite3_context* context, sqlite3_value** argv,
                    double (*function)(double, double)) {
  if (either_null(argv)) return;
  errno = 0;
  const double result = function(sqlite3_value_double(argv[0]), sqlite3_value_double(argv[1]));
  if (errno != 0) {
    sqlite3_result_error(context, std::strerror(errno), -1);
    return;
  }
  sqlite3_result_double(context, result);
}

// log(x) / log(base); errno as the two logarithms leave it.
double log_base(double base, double x) {
  // errno is not cleared between the two logarithms, so a failure of either one reaches the
  // caller. Base 1 has the logarithm 0, and the division then gives an infinity or NaN without
  // touching errno.
  const double log_x = std::log(x);
  return log_x / std::log(base);
}

double power(double x, double y) { return std::pow(x, y); }

// Sets `value`, a rounded real, as an integer when it fits 64 bits and as a real otherwise.
void result_rounded(sqlite3_context* context, double value) {
  // Tested before the cast, which is undefined outside the range. The lower bound -2^63 is itself
  // a 64-bit integer and is included; the upper bound 2^63 is one too many and is excluded. NaN
  // fails both comparisons and takes the real branch.
  if (value >= -9223372036854775808.0 && value < 9223372036854775808.0) {
    sqlite3_result_int64(context, static_cast<sqlite3_int64>(value));
  } else {
    sqlite3_result_double(context, value);
  }
}

double math_acos(double x) { return std::acos(x); }
double math_asin(double x) { return std::asin(x); }
double math_atan(double x) { return std::atan(x); }
double math_acosh(double x) { return std::acosh(x); }
double math_asinh(double x) { return std::asinh(x); }
double math_atanh(double x) { return std::atanh(x); }
double math_cos(double x) { return std::cos(x); }
double math_sin(double x) { return std::sin(x); }
double math_tan(double x) { return std::tan(x); }
// At 0 the tangent is 0 and the division gives an infinity, with no errno set.
double math_cot(double x) { return 1.0 / std::tan(x); }
double math_cosh(double x) { return std::cosh(x); }
double math_sinh(double x) { return std::sinh(x); }
double math_tanh(double x) { return std::tanh(x); }
double math_coth(double x) { return 1.0 / std::tanh(x); }
double math_exp(double x) { return std::exp(x); }
double math_log(double x) { return std::log(x); }
double math_log10(double x) { return std::log10(x); }
double math_sqrt(double x) { return std::sqrt(x); }
double math_rad2deg(double x) { return x * 180.0 / kPi; }
double math_deg2rad(double x) { return x * kPi / 180.0; }

}  // namespace

// Arguments outside -1 to 1 have no arc cosine, and the library's domain error becomes the SQL
// error.
void acosFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 1, "argc==1");
  real_function(context, argv[0], math_acos, ErrnoTest::kAlways);
}

void asinFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 1, "argc==1");
  real_function(context, argv[0], math_asin, ErrnoTest::kAlways);
}

void atanFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 1, "argc==1");
  real_function(context, argv[0], math_atan, ErrnoTest::kNever);
}

// Takes y first, then x, which keeps the quadrant: (1, -1) gives 3 pi / 4, about 2.356, and (0, 0)
// gives 0. It sets the result itself because real_function2 would test errno.
void atn2Func(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 2, "argc==2");
  if (either_null(argv)) return;
  sqlite3_result_double(context,
                        std::atan2(sqlite3_value_double(argv[0]), sqlite3_value_double(argv[1])));
}

void acoshFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 1, "argc==1");
  real_function(context, argv[0], math_acosh, ErrnoTest::kAlways);
}

void asinhFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 1, "argc==1");
  real_function(context, argv[0], math_asinh, ErrnoTest::kNever);
}

// Fails at the ends of the range as well as beyond them: 1 and -1 are poles, 2 is outside the
// domain.
void atanhFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 1, "argc==1");
  real_function(context, argv[0], math_atanh, ErrnoTest::kAlways);
}

void rad2degFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 1, "argc==1");
  real_function(context, argv[0], math_rad2deg, ErrnoTest::kNever);
}

void deg2radFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 1, "argc==1");
  real_function(context, argv[0], math_deg2rad, ErrnoTest::kNever);
}

void cosFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 1, "argc==1");
  real_function(context, argv[0], math_cos, ErrnoTest::kNever);
}

void sinFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 1, "argc==1");
  real_function(context, argv[0], math_sin, ErrnoTest::kNever);
}

void tanFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 1, "argc==1");
  real_function(context, argv[0], math_tan, ErrnoTest::kNever);
}

void cotFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 1, "argc==1");
  real_function(context, argv[0], math_cot, ErrnoTest::kNever);
}

// Large arguments such as 1000 overflow a double; the library's range error is raised instead of
// returning infinity.
void coshFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 1, "argc==1");
  real_function(context, argv[0], math_cosh, ErrnoTest::kAlways);
}

void sinhFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 1, "argc==1");
  real_function(context, argv[0], math_sinh, ErrnoTest::kAlways);
}

void tanhFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 1, "argc==1");
  real_function(context, argv[0], math_tanh, ErrnoTest::kNever);
}

void cothFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 1, "argc==1");
  real_function(context, argv[0], math_coth, ErrnoTest::kNever);
}

void expFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 1, "argc==1");
  real_function(context, argv[0], math_exp, ErrnoTest::kAlways);
}

// Serves both `ln` and the one-argument `log`. 0 is a pole and negative numbers lie outside the
// domain, so both raise.
void logFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 1, "argc==1");
  real_function(context, argv[0], math_log, ErrnoTest::kAlways);
}

// The first argument is the base, so (2, 8) gives 3 and (8, 2) gives one third.
void logFunc2(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 2, "argc==2");
  real_function2(context, argv, log_base);
}

void log10Func(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 1, "argc==1");
  real_function(context, argv[0], math_log10, ErrnoTest::kAlways);
}

// The result is real even for integers: (2, 10) gives 1024.0. A negative base with a fractional
// exponent, such as (-8, 0.5), raises the domain error.
void powerFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 2, "argc==2");
  real_function2(context, argv, power);
}

void signFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 1, "argc==1");
  // Branches on the storage type, so the text '-3' takes the real branch and gives -1.0; text that
  // is no number reads as 0 and gives 0.0.
  switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
      return;
    case SQLITE_INTEGER: {
      const sqlite3_int64 x = sqlite3_value_int64(argv[0]);
      sqlite3_result_int64(context, (x > 0) - (x < 0));
      return;
    }
    default: {
      const double x = sqlite3_value_double(argv[0]);
      sqlite3_result_double(context, x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0);
      return;
    }
  }
}

// errno counts only when the result is NaN, as for -4; a valid root is returned whatever errno
// holds.
void sqrtFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 1, "argc==1");
  real_function(context, argv[0], math_sqrt, ErrnoTest::kWhenNotANumber);
}

void squareFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 1, "argc==1");
  switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
      return;
    case SQLITE_INTEGER: {
      const sqlite3_int64 x = sqlite3_value_int64(argv[0]);
      sqlite3_int64 product = 0;
      // 3037000499 squared still fits 64 bits; 3037000500 squared exceeds 2^63 - 1 and takes the
      // real branch, rounded to double precision.
      if (__builtin_mul_overflow(x, x, &product)) {
        // Beyond 64 bits: the real square.
        sqlite3_result_double(context, static_cast<double>(x) * static_cast<double>(x));
      } else {
        sqlite3_result_int64(context, product);
      }
      return;
    }
    default: {
      const double x = sqlite3_value_double(argv[0]);
      sqlite3_result_double(context, x * x);
      return;
    }
  }
}

namespace {

// An integer argument stays as it is; a real one is rounded by `round`.
void round_to_integer(sqlite3_context* context, sqlite3_value* x, double (*round)(double)) {
  switch (sqlite3_value_type(x)) {
    case SQLITE_NULL:
      return;
    case SQLITE_INTEGER:
      // Kept away from double, which would round some integers beyond 2^53.
      sqlite3_result_int64(context, sqlite3_value_int64(x));
      return;
    default:
      result_rounded(context, round(sqlite3_value_double(x)));
      return;
  }
}

}  // namespace

// 2.1 gives the integer 3 and -2.5 gives -2; 1e19 is too large for a 64-bit integer and stays
// real.
void ceilFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 1, "argc==1");
  round_to_integer(context, argv[0], std::ceil);
}

// Rounds towards negative infinity, so -2.5 gives -3, not -2.
void floorFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 1, "argc==1");
  round_to_integer(context, argv[0], std::floor);
}

// Reads no argument, so it has no count to check.
void piFunc(sqlite3_context* context, int /*argc*/, sqlite3_value** /*argv*/) {
  sqlite3_result_double(context, kPi);
}
