#include <gtest/gtest.h>

#include "latex/zq_latex.h"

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
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(shorten_number(value), expected) << value;
}

TEST(LatexEscape, SpecialCharacters) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain text 1.5", "plain text 1.5"},
      {"a_1", "a\\_1"},
      {"50%", "50\\%"},
      {"#$&{}", "\\#\\$\\&\\{\\}"},
      {"path=a\\b", "path=a\\textbackslash{}b"},
      {"x^2", "x\\textasciicircum{}2"},
      {"~home", "\\textasciitilde{}home"},
      {"café", "café"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(latex_escape(text), expected) << text;
}

}  // namespace
