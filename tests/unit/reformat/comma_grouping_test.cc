/*
 * Compares append_grouped_fixed with a reference, the text an output stream writes in fixed
 * notation with comma grouping. The helper builds that reference by formatting with commas first
 * and only then swapping in the wanted group text. One test crosses chosen edge values with
 * precisions, widths and group texts; the other runs through a repeatable pseudo-random sequence
 * to look for rounding differences.
 */
#include "reformat/comma_grouping.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace {

// "." as the decimal mark and "," between groups of three integer digits.
class CommaPunct : public std::numpunct<char> {
 protected:
  char do_decimal_point() const override { return '.'; }
  char do_thousands_sep() const override { return ','; }
  // The char has the value 3, not the digit '3'. The last size of a grouping repeats, so 1234567
  // becomes 1,234,567.
  std::string do_grouping() const override { return "\3"; }
};

// What an output stream writes with that punctuation, the commas then
// replaced by `group`: the writing that append_grouped_fixed stands for.
std::string streamed(double v, int precision, int width, const std::string& group) {
  std::ostringstream out;
  // The locale takes over the new facet and deletes it with its last copy, so no delete is needed
  // here.
  out.imbue(std::locale(std::locale::classic(), new CommaPunct));
  out << std::fixed;
  out.precision(precision);
  // The stream pads to the width while the separators are still single commas. With precision 1,
  // width 8 and group "{,}", 1234.5 is first padded to " 1,234.5" and ends as " 1{,}234.5", ten
  // characters long.
  out.width(width);
  out << v;
  std::string result;
  for (const char c : out.str()) {
    if (c == ',') {
      result += group;
    } else {
      result += c;
    }
  }
  return result;
}

TEST(GroupedFixed, WritesAsTheStreamDoes) {
  // Rounding can add a group: 999.9995 with two decimals becomes 1,000.00.
  const std::vector<double> values = {0.0,
                                      -0.0,
                                      0.5,
                                      2.5,
                                      -2.5,
                                      0.125,
                                      1.005,
                                      999.9995,
                                      1234.5,
                                      -1234567.891,
                                      100000.0,
                                      123456789012.345,
                                      0.001,
                                      1.0 / 3,
                                      -2.0 / 3,
                                      4503599627370496.5,
                                      1e20,
                                      1e22,
                                      -1e100,
                                      DBL_MAX,
                                      -DBL_MAX,
                                      DBL_MIN,
                                      5e-324,
                                      std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity(),
                                      std::nan("")};
  const std::vector<int> precisions = {-1000, -1, 0, 1, 2, 3, 6, 17, 30, 400, 1000};
  const std::vector<int> widths = {-5, 0, 1, 8, 25, 60};
  const std::vector<std::string> groups = {",", "", "{,}", "."};
  for (const double v : values) {
    for (const int precision : precisions) {
      for (const int width : widths) {
        for (const std::string& group : groups) {
          // The text already in the string must survive and must not count towards the width.
          std::string mine = "x";
          append_grouped_fixed(mine, v, precision, width, group);
          ASSERT_EQ(mine, "x" + streamed(v, precision, width, group))
              << v << " precision " << precision << " width " << width << " group " << group;
        }
      }
    }
  }
}

// Exact rounding over many magnitudes: halfway cases included, as a
// decimal text of few digits often lies near one.
TEST(GroupedFixed, RoundsAsTheStreamDoes) {
  uint64_t state = 0x9E3779B97F4A7C15u;
  const auto next = [&state] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    // Leaves 53 bits, which a double holds exactly, so the division by 2^53 below gives a value
    // from 0 up to but not including 1.
    return state >> 11;
  };
  for (int k = 0; k < 20000; ++k) {
    const double digits = static_cast<double>(next() % 2000001) - 1000000.0;
    const int scale = static_cast<int>(next() % 25) - 12;
    // Even rounds scale a whole number by a power of ten, such as 125 and -2 for about 1.25; odd
    // rounds spread over 0 to 1e6.
    const double v = k % 2 == 0 ? digits * std::pow(10.0, scale)
                                : static_cast<double>(next()) / 9007199254740992.0 * 1e6;
    const int precision = static_cast<int>(next() % 16);
    std::string mine;
    append_grouped_fixed(mine, v, precision, 0, ",");
    ASSERT_EQ(mine, streamed(v, precision, 0, ",")) << v << " precision " << precision;
  }
}

}  // namespace
