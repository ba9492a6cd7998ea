// The t distribution behind ci95 and ci: critical values against the closed forms of 1 and 2
// degrees of freedom, published t-table values, the normal limit, and the tail they invert.
#include "sqlite-functions/student_t.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

void ExpectRelative(double expected, double actual, double tolerance) {
  EXPECT_NEAR(expected, actual, tolerance * std::fabs(expected));
}

TEST(StudentT, CriticalValuesMatchTheClosedFormsOfOneAndTwoDegrees) {
  for (const double level : {1e-9, 0.1, 0.5, 0.8, 0.9, 0.95, 0.99, 0.999, 1 - 1e-9, 1 - 1e-12}) {
    SCOPED_TRACE(level);
    // df = 1: t = tan(π level / 2), or cot(π q) with the upper tail q, whichever is exact.
    const double q = 0.5 * (1.0 - level);
    const double cauchy = level > 0.5 ? 1.0 / std::tan(kPi * q) : std::tan(0.5 * kPi * level);
    ExpectRelative(cauchy, student_t_critical_value(level, 1), 1e-12);
    // df = 2: t = (1 - 2q) / sqrt(2 q (1 - q)).
    ExpectRelative(level / std::sqrt(2.0 * q * (1.0 - q)), student_t_critical_value(level, 2),
                   1e-12);
  }
}

TEST(StudentT, CriticalValuesMatchPublishedTables) {
  struct Row {
    double df;
    double level;
    double t;
  };
  // Ten significant digits, as tables print them.
  const Row rows[] = {
      {4, 0.90, 2.131846786},   {4, 0.95, 2.776445105},  {4, 0.99, 4.604094871},
      {5, 0.95, 2.570581836},   {10, 0.95, 2.228138852}, {29, 0.95, 2.045229642},
      {29, 0.99, 2.756385904},  {30, 0.95, 2.042272456}, {100, 0.95, 1.983971519},
      {1000, 0.95, 1.962339081},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "df " << row.df << ", level " << row.level);
    ExpectRelative(row.t, student_t_critical_value(row.level, row.df), 5e-10);
  }
}

TEST(StudentT, LargeDegreesFollowTheExpansionAroundTheNormalQuantile) {
  // t = z + (z³ + z) / (4ν) + (5z⁵ + 16z³ + 3z) / (96ν²) + O(ν⁻³), from the normal quantile z.
  struct Row {
    double level;
    double z;
  };
  const Row rows[] = {{0.5, 0.6744897501960817}, {0.95, 1.959963984540054},
                      {0.99, 2.575829303548901}};
  // The continued fraction's rounding grows with the degrees of freedom: 1e-12 relative up to
  // 1e5, 1e-10 at 1e6.
  for (const double df : {1e5, 1e6}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(testing::Message() << "df " << df << ", level " << row.level);
      const double z = row.z;
      const double t = z + (z * z * z + z) / (4 * df) +
                       (5 * std::pow(z, 5) + 16 * z * z * z + 3 * z) / (96 * df * df);
      ExpectRelative(t, student_t_critical_value(row.level, df), df > 1e5 ? 1e-10 : 1e-12);
    }
  }
}

TEST(StudentT, TheCriticalValueInvertsTheTail) {
  for (const double df : {1.0, 3.0, 7.0, 49.0, 1e5}) {
    for (const double level : {0.3, 0.9, 0.999}) {
      SCOPED_TRACE(testing::Message() << "df " << df << ", level " << level);
      const double t = student_t_critical_value(level, df);
      ExpectRelative(0.5 * (1.0 - level), student_t_upper_tail(t, df), 1e-12);
    }
  }
  EXPECT_EQ(0.5, student_t_upper_tail(0.0, 5));
}

}  // namespace
