#include "gnuplot/gnuplot_macro.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

TEST(GnuplotMacroValue, NumbersStayBare) {
  const std::vector<std::string> numbers = {
      "42", "-0.5", "+7", "1e5", "1E-3", "2.", ".25", "0", "-0",
      // Leading white space is skipped as the reading of a number does.
      " 5", "\t5", "  -1.5e+2",
      // Too small to tell from zero still reads as a number.
      "1e-999"};
  for (const std::string& value : numbers) EXPECT_EQ(gnuplot_macro_value(value), value) << value;
}

TEST(GnuplotMacroValue, EverythingElseIsQuoted) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"fast", "'fast'"},
      {"", "''"},
      {"it's", "'it''s'"},
      {"''", "''''''"},
      {"'", "''''"},
      // A sign or point alone, or an unfinished exponent, is no number.
      {"-", "'-'"},
      {"+", "'+'"},
      {".", "'.'"},
      {"-.", "'-.'"},
      {"1e", "'1e'"},
      {"1e+", "'1e+'"},
      // Something is left over after the number.
      {"12abc", "'12abc'"},
      {"5 ", "'5 '"},
      {"1,5", "'1,5'"},
      {"0x10", "'0x10'"},
      {"1 2", "'1 2'"},
      // Not numbers a double is extracted from, or beyond its range.
      {"inf", "'inf'"},
      {"nan", "'nan'"},
      {"1e999", "'1e999'"},
      {" ", "' '"},
      {"say \"hi\"", "'say \"hi\"'"},
      {"C:\\tmp", "'C:\\tmp'"},
  };
  for (const auto& [value, written] : cases)
    EXPECT_EQ(gnuplot_macro_value(value), written) << value;
}

TEST(GnuplotMacroValue, LineBreaksGoIntoADoubleQuotedString) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"two\nlines", "\"two\\nlines\""},
      {"cr\r", "\"cr\\r\""},
      // Skipped as white space by a number reading, but it would split the line.
      {"\n5", "\"\\n5\""},
      {"it's\n\"x\"", "\"it's\\n\\042x\\042\""},
  };
  for (const auto& [value, written] : cases)
    EXPECT_EQ(gnuplot_macro_value(value), written) << value;
}

TEST(GnuplotMacroName, VariableNames) {
  for (const std::string name : {"n", "_", "avg_2", "T", "x1y2"})
    EXPECT_TRUE(is_gnuplot_variable_name(name)) << name;
  for (const std::string name : {"", "2x", "a b", "count(*)", "c=d", "#x", "caf\xc3\xa9", "a-b"})
    EXPECT_FALSE(is_gnuplot_variable_name(name)) << name;
}

TEST(GnuplotMacroName, WhatTheLineCannotCarryIsReplaced) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      // Names the next run finds again stay as they are, gnuplot's or not.
      {"n", "n"},
      {"count(*)", "count(*)"},
      {"a b", "a b"},
      {" ", " "},
      {"a#b", "a#b"},
      // An empty name, '=' and line breaks would end the form "name = value";
      // a '#' first would make the line a comment.
      {"", "_"},
      {"c=d", "c_d"},
      {"==", "__"},
      {"l1\nl2\r", "l1 l2 "},
      {"#x", "_x"},
      {"  #x", "  _x"},
  };
  for (const auto& [name, written] : cases) EXPECT_EQ(gnuplot_macro_name(name), written) << name;
}

}  // namespace
