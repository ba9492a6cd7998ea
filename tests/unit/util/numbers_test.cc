#include "util/numbers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::nullopt_t kNo = std::nullopt;

// One row per text, one column per rule: the value the rule reads, or kNo.
TEST(Numbers, RulesSideBySide) {
  struct Row {
    std::string text;
    std::optional<double> stream;   // read_stream_double
    bool reaches_end;               // extraction_reaches_end
    std::optional<double> decimal;  // parse_decimal_number
  };
  // clang-format off
  const std::vector<Row> rows = {
      // text       stream   end    decimal
      {"12",        12,      true,  12},
      {"-3.25",     -3.25,   true,  -3.25},
      {" 5",        5,       true,  5},
      {"\t7",       7,       true,  7},
      {"\n7",       7,       true,  kNo},
      {"5 ",        kNo,     false, kNo},
      {"-",         kNo,     true,  kNo},
      {".",         kNo,     true,  kNo},
      {" ",         kNo,     true,  kNo},
      {"",          kNo,     true,  kNo},
      {"1e",        kNo,     true,  kNo},
      {"1e+",       kNo,     true,  kNo},
      {"1e999",     kNo,     true,  kNo},
      {"-1e999",    kNo,     true,  kNo},
      {"1e-400",    0,       true,  0},
      {"1e5",       1e5,     true,  1e5},
      {"1E5",       1e5,     true,  1e5},
      {"+.5",       0.5,     true,  0.5},
      {"1.",        1,       true,  1},
      {".5e-3",     0.0005,  true,  0.0005},
      {"- 5",       kNo,     false, kNo},
      {"1,5",       kNo,     false, kNo},
      {"1 2",       kNo,     false, kNo},
      {"inf",       kNo,     false, kNo},
      {"nan",       kNo,     false, kNo},
      {"0x10",      kNo,     false, kNo},
      {"abc",       kNo,     false, kNo},
  };
  // clang-format on
  constexpr double kUnset = -999;
  for (const Row& r : rows) {
    double value = kUnset;
    const bool stream = read_stream_double(r.text, value);
    EXPECT_EQ(stream, r.stream.has_value()) << "stream rule: '" << r.text << "'";
    EXPECT_EQ(value, r.stream.value_or(kUnset)) << "stream rule: '" << r.text << "'";

    EXPECT_EQ(extraction_reaches_end(r.text), r.reaches_end)
        << "stream-end rule: '" << r.text << "'";

    value = kUnset;
    const bool decimal = parse_decimal_number(r.text, value);
    EXPECT_EQ(decimal, r.decimal.has_value()) << "decimal rule: '" << r.text << "'";
    EXPECT_EQ(value, r.decimal.value_or(kUnset)) << "decimal rule: '" << r.text << "'";
  }
}

}  // namespace
