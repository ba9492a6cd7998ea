#include "latex/shorten_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "util/numbers.h"

namespace {

TEST(ShortenNumber, LongNumbersOnly) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"3.14159265358", "3.14159"},
      {"1234567890", "1.23457e+09"},
      {"12345678", "12345678"},
      {"0.333333333333", "0.333333"},
      {"0.0000123456789", "1.23457e-05"},
      {"100.000000", "100"},
      {"-123456.789", "-123457"},
      {"  1234567890", "1.23457e+09"},
      {"1.5", "1.5"},
      {"", ""},
      // Not wholly a number: unchanged.
      {"2011-03-04 12:00", "2011-03-04 12:00"},
      {"         ", "         "},
      {"123456789 ", "123456789 "},
      {"123456789e", "123456789e"},
      {"infinityyy", "infinityyy"},
      {"1e9999999999", "1e9999999999"},
      // The edges of the number grammar.
      {"+123456789", "1.23457e+08"},
      {"\t123456789", "1.23457e+08"},
      {"123456789.", "1.23457e+08"},
      {".123456789", "0.123457"},
      {"+.12345678", "0.123457"},
      {"000000000", "0"},
      {"-00000000.0", "-0"},
      {"1e+000300", "1e+300"},
      {"1e-400000", "0"},
      {"1e+400000", "1e+400000"},
      {"123456789e+", "123456789e+"},
      {"+++++++++", "+++++++++"},
      {"---------", "---------"},
      {".........", "........."},
      {"0x12345678", "0x12345678"},
      {"-infinity", "-infinity"},
      {"nan(12345)", "nan(12345)"},
      {"1234567.89 ", "1234567.89 "},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(shorten_number(value), expected) << value;
}

// Every text that reads as a double is written as "%g" writes that double:
// doubles of any bit pattern and decimal numbers near the ties of the sixth
// digit, in several notations; digit strings with tails just off halfway.
TEST(ShortenNumber, WritesWhatPrintfWrites) {
  std::mt19937_64 rng(77);
  static const char* const kTails[] = {"5",          "49999999",   "499999999",
                                       "4999999999", "50000000",   "500000000",
                                       "5000000001", "4999999998", "5000000010"};
  for (int k = 0; k < 120000; ++k) {
    double number = 0;
    char text[600];
    if (k % 4 == 3) {
      // Six digits, a tail, more digits, a point somewhere and an exponent.
      std::string digits = std::to_string(rng() % 900000 + 100000);
      digits += kTails[rng() % 9];
      for (uint64_t extra = rng() % (k % 40 == 3 ? 400 : 8); extra > 0; --extra)
        digits += static_cast<char>('0' + rng() % 10);
      const size_t point = rng() % (digits.size() + 1);
      if (point < digits.size()) digits.insert(point, 1, '.');
      if (rng() % 3 == 0) digits.insert(0, rng() % 2 == 0 ? "-" : "+");
      if (rng() % 2 == 0) digits.insert(0, std::string(rng() % 4, '0'));
      std::snprintf(text, sizeof text, "%se%d", digits.c_str(),
                    static_cast<int>(rng() % 660) - 330);
    } else {
      if (k % 2 == 0) {
        const uint64_t bits = rng();
        std::memcpy(&number, &bits, sizeof number);
        if (!std::isfinite(number)) continue;
      } else {
        // d.ddddd5 with a random tail and a random exponent.
        const double mantissa =
            static_cast<double>(rng() % 900000 + 100000) + 0.5 +
            static_cast<double>(static_cast<int64_t>(rng() % 2001) - 1000) * 1e-9;
        number = mantissa * std::pow(10.0, static_cast<int>(rng() % 40) - 25);
        if (rng() % 2 == 0) number = -number;
      }
      static const char* const kFormats[] = {"%.17g", "%.15g", "%.9e", "%.12f"};
      std::snprintf(text, sizeof text, kFormats[rng() % 4], number);
    }
    double read = 0;
    if (std::strlen(text) <= 8 || !read_stream_double(text, read)) continue;
    char expected[64];
    std::snprintf(expected, sizeof expected, "%g", read);
    ASSERT_EQ(shorten_number(text), expected) << text;
  }
}

}  // namespace
