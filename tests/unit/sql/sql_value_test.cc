/*
 * Checks how SqlValue::read() sorts a text into whole number, real number or plain text, and that
 * the text itself is kept whichever it is. A table of texts with their expected kind and number
 * runs through one loop, and single checks follow for what a comparison as double cannot show. The
 * pattern throughout is caution: a text whose number is not certain to the last bit stays text.
 */
#include "sql/sql_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(SqlValue, ReadsOnlyNumbersBeyondDoubt) {
  struct Case {
    std::string text;
    SqlValue::Kind kind;
    double number;  // As a double also for kInteger; NAN for text.
  };
  // The value decides, not the length: twenty characters of zeros and a 1 are an integer, while
  // 9223372036854775808, one past the largest 64-bit integer, becomes text and not a real. A point
  // or an exponent makes a real even of a whole value. A zero before the exponent gives 0 however
  // large the exponent is. 9007199254740991 is 2^53 - 1; 2^53 + 1 has no double of its own and
  // stays text.
  const std::vector<Case> cases = {
      // Whole numbers within 64 bits.
      {"0", SqlValue::kInteger, 0},
      {"-0", SqlValue::kInteger, 0},
      {"+5", SqlValue::kInteger, 5},
      {"007", SqlValue::kInteger, 7},
      {"-42", SqlValue::kInteger, -42},
      {"999999999999999999", SqlValue::kInteger, 999999999999999999.0},
      {"-999999999999999999", SqlValue::kInteger, -999999999999999999.0},
      {"+0000000000000000001", SqlValue::kInteger, 1},
      {"1000000000000000000", SqlValue::kInteger, 1000000000000000000.0},
      {"9223372036854775807", SqlValue::kInteger, 9223372036854775807.0},
      {"-9223372036854775808", SqlValue::kInteger, -9223372036854775808.0},
      {"9223372036854775808", SqlValue::kText, NAN},
      {"-9223372036854775809", SqlValue::kText, NAN},
      {"99999999999999999999", SqlValue::kText, NAN},
      // Decimal notation.
      {"1.0", SqlValue::kReal, 1},
      {"1.", SqlValue::kReal, 1},
      {".5", SqlValue::kReal, 0.5},
      {"-.5", SqlValue::kReal, -0.5},
      {"2.5", SqlValue::kReal, 2.5},
      {"1e3", SqlValue::kReal, 1000},
      {"1E+3", SqlValue::kReal, 1000},
      {"1.5e-3", SqlValue::kReal, 0.0015},
      {"0.0", SqlValue::kReal, 0},
      {"-0.0", SqlValue::kReal, -0.0},
      {"0e99999999999", SqlValue::kReal, 0},
      {"0.1", SqlValue::kReal, 0.1},
      {"1.50000000000000000000000000000", SqlValue::kReal, 1.5},
      {"9007199254740991.0", SqlValue::kReal, 9007199254740991.0},
      // Near the middle between two doubles: left to the engine.
      {"0.152878", SqlValue::kText, NAN},
      {"2.305423", SqlValue::kText, NAN},
      // Beyond the exact range.
      {"9007199254740993.0", SqlValue::kText, NAN},
      {"12345678901234567", SqlValue::kInteger, 12345678901234567.0},
      {"1234567890123456.7", SqlValue::kText, NAN},
      {"1e16", SqlValue::kText, NAN},
      {"1e-22", SqlValue::kText, NAN},
      {"1e308", SqlValue::kText, NAN},
      {"1e400", SqlValue::kText, NAN},
      // Not numbers in this notation.
      {"", SqlValue::kText, NAN},
      {" 5", SqlValue::kText, NAN},
      {"5 ", SqlValue::kText, NAN},
      {"5\r", SqlValue::kText, NAN},
      {"+", SqlValue::kText, NAN},
      {"-", SqlValue::kText, NAN},
      {".", SqlValue::kText, NAN},
      {"+-5", SqlValue::kText, NAN},
      {"e5", SqlValue::kText, NAN},
      {"1e", SqlValue::kText, NAN},
      {"1e+", SqlValue::kText, NAN},
      {"1.5e3x", SqlValue::kText, NAN},
      {"0x10", SqlValue::kText, NAN},
      {"1,5", SqlValue::kText, NAN},
      {"inf", SqlValue::kText, NAN},
      {"nan", SqlValue::kText, NAN},
      {std::string("1\0", 2), SqlValue::kText, NAN},
      // The edges of the grammar: lone signs and points, white space,
      // exponents without digits or beyond the range, hexadecimal, inf/nan.
      {"+.", SqlValue::kText, NAN},
      {"-.", SqlValue::kText, NAN},
      {".e5", SqlValue::kText, NAN},
      {"5.e", SqlValue::kText, NAN},
      {"\t5", SqlValue::kText, NAN},
      {"1e5 ", SqlValue::kText, NAN},
      {"1.5.5", SqlValue::kText, NAN},
      {"1e5e5", SqlValue::kText, NAN},
      {"1e+-5", SqlValue::kText, NAN},
      {"1e999", SqlValue::kText, NAN},
      {"1e-999", SqlValue::kText, NAN},
      {"1e99999999999999999999", SqlValue::kText, NAN},
      {"+.5e+1", SqlValue::kReal, 5},
      {"5e0", SqlValue::kReal, 5},
      {"5.e-0", SqlValue::kReal, 5},
      {"-0x10", SqlValue::kText, NAN},
      {"0X10", SqlValue::kText, NAN},
      {"Inf", SqlValue::kText, NAN},
      {"-nan", SqlValue::kText, NAN},
  };
  for (const Case& c : cases) {
    const SqlValue v = SqlValue::read(c.text);
    EXPECT_EQ(v.text, c.text);
    // Stops at the first wrong kind, because the kind tells which number field is compared next.
    // Texts have none, and their NAN is not looked at.
    ASSERT_EQ(v.kind, c.kind) << c.text;
    if (c.kind == SqlValue::kInteger) {
      // Compares as doubles, which cannot tell neighbouring large integers apart; the checks after
      // the loop do that.
      EXPECT_EQ(static_cast<double>(v.integer), c.number) << c.text;
    } else if (c.kind == SqlValue::kReal) {
      // Compares the bytes, since == would take -0.0 and 0.0 for equal.
      EXPECT_EQ(std::memcmp(&v.real, &c.number, sizeof v.real), 0)
          << c.text << ": " << v.real << " against " << c.number;
    }
  }
  EXPECT_EQ(SqlValue::read("12").integer, 12);
  // Whole numbers of 18 digits and more, exactly (as doubles they round).
  EXPECT_EQ(SqlValue::read("999999999999999999").integer, INT64_C(999999999999999999));
  // As a double this and its neighbour ending in 9 both become -1e18, so only an integer
  // comparison notices a last digit lost on the way.
  EXPECT_EQ(SqlValue::read("-999999999999999998").integer, INT64_C(-999999999999999998));
  EXPECT_EQ(SqlValue::read("1000000000000000001").integer, INT64_C(1000000000000000001));
  EXPECT_EQ(SqlValue::read("-9223372036854775807").integer, INT64_C(-9223372036854775807));
  // of_text() does not look for a number: "12", an integer to read(), stays text here.
  EXPECT_EQ(SqlValue::of_text("12").kind, SqlValue::kText);
  EXPECT_EQ(SqlValue::null().kind, SqlValue::kNull);
  // A null carries an empty text, so the kind is what tells it from a value read from "".
  EXPECT_TRUE(SqlValue::null().text.empty());
}

}  // namespace
