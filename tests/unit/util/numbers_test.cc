/*
 * Pins down how texts are read as numbers. A table sets three rules side by side:
 * read_stream_double, extraction_reaches_end and parse_decimal_number. The first two are then
 * compared with a real std::istringstream on random texts from fixed seeds, and the end rule also
 * on all short texts over a small alphabet. Further tables cover scan_decimal, which splits a text
 * into the parts of a number, and round_digits_up, which adds one to the last of a row of digits.
 */
#include "util/numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <locale>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::nullopt_t kNo = std::nullopt;

// One row per text, one column per rule: the value the rule reads, or kNo.
TEST(Numbers, RulesSideBySide) {
  // In this table the two reading rules part only on leading white space: both skip blanks and
  // tabs, but the stream rule also skips \n, \v, \f and \r. Reaching the end is no sign of
  // success: "1e" is used up while an exponent is still awaited, so it reaches the end without
  // giving a number. "5 " gives a number to a stream but leaves the blank over, so it does not
  // reach the end and is not read.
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
      // Signs: one, in front of the number.
      {"+5",        5,       true,  5},
      {" +5",       5,       true,  5},
      {"+-5",       kNo,     false, kNo},
      {"++5",       kNo,     false, kNo},
      {"+ 5",       kNo,     false, kNo},
      {"-0",        -0.0,    true,  -0.0},
      // White space of the C locale in front; after the number it is left over.
      {"\v5",       5,       true,  kNo},
      {"\f5",       5,       true,  kNo},
      {"\r5",       5,       true,  kNo},
      {"5\t",       kNo,     false, kNo},
      {std::string("5\0", 2), kNo, false, kNo},
      // Mantissa and exponent forms.
      {"1.e5",      1e5,     true,  1e5},
      {"00012",     12,      true,  12},
      {"e5",        kNo,     false, kNo},
      {".e5",       kNo,     false, kNo},
      {"1.5e",      kNo,     true,  kNo},
      {"1e-",       kNo,     true,  kNo},
      {"5e5.5",     kNo,     false, kNo},
      {"1e0000000000000000000005", 1e5, true, 1e5},
      {"0e999999",  0,       true,  0},
      {"1_000",     kNo,     false, kNo},
      {"0x1p3",     kNo,     false, kNo},
      {"infinity",  kNo,     false, kNo},
      {"NAN",       kNo,     false, kNo},
      {"-inf",      kNo,     false, kNo},
      // The edges of the range: the largest double, just beyond it, the
      // smallest normal and denormal ones, underflow to (signed) zero.
      {"1.7976931348623157e308",   1.7976931348623157e308, true, 1.7976931348623157e308},
      {"1.797693134862315807e308", 1.7976931348623157e308, true, 1.7976931348623157e308},
      {"1.7976931348623159e308",   kNo,    true,  kNo},
      {"2.2250738585072014e-308",  2.2250738585072014e-308, true, 2.2250738585072014e-308},
      {"1e-320",    9.9998886718268301e-321, true, 9.9998886718268301e-321},
      {"4.9406564584124654e-324",  4.9406564584124654e-324, true, 4.9406564584124654e-324},
      {"3e-324",    4.9406564584124654e-324, true, 4.9406564584124654e-324},
      {"2e-324",    0,       true,  0},
      {"-1e-400",   -0.0,    true,  -0.0},
      {"1e-99999999999999999999", 0, true, 0},
      // Long digit strings round correctly.
      {"1" + std::string(308, '0'), 1e308, true, 1e308},
      {"1" + std::string(309, '0'), kNo,   true, kNo},
      {"0." + std::string(400, '0') + "1", 0, true, 0},
      {"0.1000000000000000055511151231257827021181583404541015625", 0.1, true, 0.1},
      {"9007199254740993", 9007199254740992.0, true, 9007199254740992.0},
      {"9007199254740993.0000000000000000000000001", 9007199254740994.0, true,
       9007199254740994.0},
      {"12345678901234567890123456789", 1.2345678901234568e28, true, 1.2345678901234568e28},
      // The edges every rule of the grammar meets: lone signs and points,
      // one part of the mantissa only, white space before a sign,
      // hexadecimal, infinities and nans in other spellings.
      {"+",         kNo,     true,  kNo},
      {"+.",        kNo,     true,  kNo},
      {"-.",        kNo,     true,  kNo},
      {".5",        0.5,     true,  0.5},
      {"5.",        5,       true,  5},
      {"-5.",       -5,      true,  -5},
      {" -5",       -5,      true,  -5},
      {"\t+.5",     0.5,     true,  0.5},
      {"  ",        kNo,     true,  kNo},
      {"1e5 ",      kNo,     false, kNo},
      {"1.5.5",     kNo,     false, kNo},
      {"1e5e5",     kNo,     false, kNo},
      {"1ee5",      kNo,     false, kNo},
      {"1e+-5",     kNo,     false, kNo},
      {"1e99999",   kNo,     true,  kNo},
      {"-0x10",     kNo,     false, kNo},
      {"0X10",      kNo,     false, kNo},
      {"Inf",       kNo,     false, kNo},
      {" inf",      kNo,     false, kNo},
      {"-nan",      kNo,     false, kNo},
  };
  // clang-format on
  constexpr double kUnset = -999;
  for (const Row& r : rows) {
    // A value that no row expects, to show that a refused text leaves the variable untouched.
    double value = kUnset;
    const bool stream = read_stream_double(r.text, value);
    EXPECT_EQ(stream, r.stream.has_value()) << "stream rule: '" << r.text << "'";
    // This comparison takes -0.0 and 0.0 as equal; the sign of a zero is checked by the random
    // test, which compares bits.
    EXPECT_EQ(value, r.stream.value_or(kUnset)) << "stream rule: '" << r.text << "'";

    EXPECT_EQ(extraction_reaches_end(r.text), r.reaches_end)
        << "stream-end rule: '" << r.text << "'";

    // Set back, or the stream rule's result could pass for one of the decimal rule.
    value = kUnset;
    const bool decimal = parse_decimal_number(r.text, value);
    EXPECT_EQ(decimal, r.decimal.has_value()) << "decimal rule: '" << r.text << "'";
    EXPECT_EQ(value, r.decimal.value_or(kUnset)) << "decimal rule: '" << r.text << "'";
  }
}

// What scan_decimal() finds, written as sign, [whole], .[fraction],
// e sign [exponent], what is left after it, and whether it is complete.
std::string scanned(const std::string& text) {
  // The scan gives pointers into text, so text has to outlive it.
  const DecimalScan s = scan_decimal(text.data(), text.data() + text.size());
  // A plus sign is used up but leaves no trace: "+5" is written as "[5]", like "5".
  std::string out = s.negative ? "-" : "";
  out += "[" + std::string(s.whole, s.whole_end) + "]";
  // The point is recorded apart from its digits, which tells "5." with an empty fraction from "5"
  // with none.
  if (s.point) out += ".[" + std::string(s.fraction, s.fraction_end) + "]";
  // "1e+" has an exponent without digits and is written "[1]e[]"; such a scan is not complete.
  if (s.has_exponent) {
    out += s.exponent_negative ? "e-" : "e";
    out += "[" + std::string(s.exponent, s.exponent_end) + "]";
  }
  out += " rest '" + std::string(s.end, text.data() + text.size()) + "'";
  // Complete speaks of the number found, not of the whole text: "5 " is complete with a blank left
  // over.
  out += s.complete() ? " complete" : "";
  return out;
}

TEST(ScanDecimal, ReadsTheLongestPrefixOfTheGrammar) {
  // The scan skips no white space, so " 5" is left whole. It takes one sign at each place: in
  // "1e+-5" the plus belongs to the exponent, the minus stops the scan, and "-5" is left. A second
  // point or exponent also ends it, as in "1.2.3" and "1e5e5".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "[] rest ''"},
      {"+", "[] rest ''"},
      {"-", "-[] rest ''"},
      {".", "[].[] rest ''"},
      {"e", "[]e[] rest ''"},
      {"-.e+", "-[].[]e[] rest ''"},
      {"12", "[12] rest '' complete"},
      {"+5", "[5] rest '' complete"},
      {"-3.25", "-[3].[25] rest '' complete"},
      {".5", "[].[5] rest '' complete"},
      {"5.", "[5].[] rest '' complete"},
      {"1E-07", "[1]e-[07] rest '' complete"},
      {"1e", "[1]e[] rest ''"},
      {"1e+", "[1]e[] rest ''"},
      {"e5", "[]e[5] rest ''"},
      {"5 ", "[5] rest ' ' complete"},
      {" 5", "[] rest ' 5'"},
      {"+-5", "[] rest '-5'"},
      {"1.2.3", "[1].[2] rest '.3' complete"},
      {"1e5e5", "[1]e[5] rest 'e5' complete"},
      {"1e+-5", "[1]e[] rest '-5'"},
      {"0x10", "[0] rest 'x10' complete"},
      {"inf", "[] rest 'inf'"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(scanned(text), expected) << text;
}

// The stream rule as an input stream applies it, for the comparison below.
bool stream_reference(const std::string& text, double& value) {
  std::istringstream in(text);
  // The classic locale fixes the decimal point and turns off digit grouping, whatever the global
  // locale is.
  in.imbue(std::locale::classic());
  double v = 0;
  in >> v;
  // Failing covers bad syntax and overflow. The end flag is set when the extraction ran into the
  // end of the text, so a number followed by anything else is refused.
  if (in.fail() || !in.eof()) return false;
  // Set on success alone, to leave the caller's value untouched on failure like the function under
  // test.
  value = v;
  return true;
}

// Random texts around the stream's number syntax: white space, signs,
// digit runs short and long, points, exponents near and beyond the range,
// left-over characters; and doubles of every magnitude written out.
std::string random_number_text(std::mt19937_64& rng) {
  // The standard fixes the numbers this generator gives for a seed, but not those of its
  // distributions. Taking the remainder thus yields the same choices with every library; n must
  // not be zero.
  const auto pick = [&rng](size_t n) { return static_cast<size_t>(rng() % n); };
  const auto digits = [&](size_t n) {
    std::string d;
    for (size_t k = 0; k < n; ++k) d += static_cast<char>('0' + pick(10));
    return d;
  };
  // About a quarter of the texts are doubles made of random bits, so all exponents turn up, with
  // infinities and nans among them.
  if (pick(4) == 0) {
    uint64_t bits = rng();
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    char buf[64];
    if (pick(2) == 0) {
      // 17 significant digits are enough to give back any double exactly.
      std::snprintf(buf, sizeof buf, "%.17g", d);
    } else {
      // 0 to 24 digits after the point; with sign, point and exponent that is at most 32
      // characters, well within buf.
      std::snprintf(buf, sizeof buf, "%.*e", static_cast<int>(pick(25)), d);
    }
    return buf;
  }
  // Repeated empty entries make the plain case more frequent. The pick() calls below give the
  // sizes 10, 7 and 12 as numbers and have to be changed along with the tables.
  static const char* const kSpace[] = {"", "", "", " ", "\t", "\n", "\v", "\f", "\r", "  "};
  static const char* const kSign[] = {"", "", "", "-", "+", "+-", "--"};
  static const char* const kTail[] = {"", "", "", "", "", " ", "x", ".", "e", "5", "\t", "-"};
  std::string text = kSpace[pick(10)];
  text += kSign[pick(7)];
  // One text in ten gets 300 to 419 digits, on both sides of the 309 that the largest double has.
  // The others get 0 to 21, so the whole part may be missing.
  const size_t run = pick(10) == 0 ? 300 + pick(120) : pick(22);
  text += digits(run);
  if (pick(2) == 0) text += '.';
  if (pick(2) == 0) text += digits(pick(10) == 0 ? 300 + pick(120) : pick(20));
  if (pick(2) == 0) {
    text += pick(2) == 0 ? 'e' : 'E';
    // Picks among the first five signs, which leaves out the double ones.
    text += kSign[pick(5)];
    // A third of the exponents lie from 290 to 339, around the limits near 308 and -324. The
    // others have up to three digits, or none, which gives an unfinished number.
    text += pick(3) == 0 ? std::to_string(290 + pick(50)) : digits(pick(4));
  }
  text += kTail[pick(12)];
  return text;
}

TEST(Numbers, StreamRuleAgreesWithTheStreamOnRandomTexts) {
  std::mt19937_64 rng(20240611);
  for (int k = 0; k < 100000; ++k) {
    const std::string text = random_number_text(rng);
    // Both start from the same value, so the comparison of bits also shows that a refused text
    // changed nothing.
    double expected = -999, value = -999;
    const bool ok = stream_reference(text, expected);
    ASSERT_EQ(read_stream_double(text, value), ok) << "'" << text << "'";
    // Bit for bit, so that the sign of a zero counts too.
    ASSERT_EQ(std::memcmp(&value, &expected, sizeof value), 0)
        << "'" << text << "': " << value << " instead of " << expected;
  }
}

// The stream-end rule as an input stream applies it.
bool reaches_end_reference(const std::string& text) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  double v = 0;
  in >> v;
  // Whether the extraction failed does not matter here: for "1e" it fails, yet it has reached the
  // end.
  return in.eof();
}

TEST(Numbers, StreamEndRuleAgreesWithTheStream) {
  std::mt19937_64 rng(20270102);
  for (int k = 0; k < 100000; ++k) {
    const std::string text = random_number_text(rng);
    ASSERT_EQ(extraction_reaches_end(text), reaches_end_reference(text)) << "'" << text << "'";
  }
  // Every text of up to five characters over the characters that matter.
  const std::string alphabet = "1.eE+- \nx";
  std::vector<std::string> texts = {""};
  // The texts from begin to end are those of the last length, and each round adds one character to
  // them. Nine characters give 1 + 9 + 81 + 729 + 6561 + 59049 = 66430 texts.
  for (size_t begin = 0, length = 0; length < 5; ++length) {
    // Taken before the vector grows, so a round does not extend the texts it has just added.
    const size_t end = texts.size();
    for (size_t i = begin; i < end; ++i) {
      for (const char c : alphabet) texts.push_back(texts[i] + c);
    }
    begin = end;
  }
  for (const std::string& text : texts) {
    ASSERT_EQ(extraction_reaches_end(text), reaches_end_reference(text)) << "'" << text << "'";
  }
}

}  // namespace

namespace {

TEST(RoundDigitsUp, CarriesIntoTheExponent) {
  struct Case {
    std::string digits;
    int exponent;
    std::string rounded;
    int rounded_exponent;
  };
  // The number of digits stays the same, and a 9 becomes 0 and carries to the left: "129" gives
  // "130". With nines alone the carry runs out at the front, so "999" with exponent 5 becomes
  // "100" with exponent 6, and "9" with -3 becomes "1" with -2.
  const std::vector<Case> cases = {
      {"129", 2, "130", 2}, {"120", 0, "121", 0}, {"999", 5, "100", 6}, {"9", -3, "1", -2}};
  // A copy of each case, because the function changes digits and exponent in place.
  for (Case c : cases) {
    round_digits_up(&c.digits[0], c.digits.size(), c.exponent);
    EXPECT_EQ(c.digits, c.rounded);
    EXPECT_EQ(c.exponent, c.rounded_exponent) << c.rounded;
  }
}

}  // namespace
