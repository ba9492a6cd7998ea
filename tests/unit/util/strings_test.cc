/*
 * Checks the small text helpers with tables of inputs and expected results, one test for each
 * group of related functions. The rows concentrate on the borders of each rule: empty texts,
 * characters just outside a class, and bytes beyond ASCII, which must not be taken for letters,
 * digits or blanks.
 */
#include "util/strings.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// A newline ends a line instead of separating two, so "a\n" is one line and "\n" is one empty
// line. A carriage return stays part of its line.
TEST(SplitLines, LineEnds) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"", {}},           {"\n", {""}}, {"a", {"a"}}, {"a\n", {"a"}}, {"a\n\nb", {"a", "", "b"}},
      {"a\r\n", {"a\r"}},
  };
  for (const auto& [text, lines] : cases) EXPECT_EQ(split_lines(text), lines) << text;
}

// The empty affix matches every text, the empty one included, and an affix longer than the text
// matches none.
TEST(Affixes, StartsWithAndEndsWith) {
  struct Case {
    std::string s, affix;
    bool starts, ends;
  };
  const std::vector<Case> cases = {
      {"abc", "", true, true},       {"", "", true, true},          {"", "a", false, false},
      {"abc", "a", true, false},     {"abc", "c", false, true},     {"abc", "abc", true, true},
      {"abc", "abcd", false, false}, {"abc", "zabc", false, false}, {"abc", "A", false, false},
      {"aXa", "a", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(starts_with(c.s, c.affix), c.starts) << c.s << " / " << c.affix;
    EXPECT_EQ(ends_with(c.s, c.affix), c.ends) << c.s << " / " << c.affix;
  }
}

// Tabs and newlines are kept, and they also stop the trimming: " \ta " loses its outer spaces but
// not the tab.
TEST(TrimSpaces, SpacesOnly) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},           {"   ", ""},      {"a", "a"},      {"  a b  ", "a b"},
      {"\ta\t", "\ta\t"}, {" \ta ", "\ta"}, {"a\n ", "a\n"},
  };
  for (const auto& [s, trimmed] : cases) EXPECT_EQ(trim_spaces(s), trimmed) << s;
}

TEST(ToLowerAscii, CapitalsOnly) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"AZaz09", "azaz09"},
      {"@[`{", "@[`{"},  // The neighbours of A-Z and a-z.
      {"\xc3\x84X", "\xc3\x84x"},
  };
  for (const auto& [s, lowered] : cases) EXPECT_EQ(to_lower_ascii(s), lowered) << s;
}

TEST(LeadingBlanks, CountAndCommentLines) {
  struct Case {
    std::string line;
    size_t blanks;
    bool comment;  // is_comment_line with '%'
  };
  // In " \t % x" the count is 3, for space, tab and space, and the next character makes it a
  // comment line. A line of blanks alone has no such character and is no comment.
  const std::vector<Case> cases = {
      {"", 0, false},    {"%", 0, true},    {" \t % x", 3, true},    {"   ", 3, false},
      {"x %", 0, false}, {"\n%", 0, false}, {"\xc2\xa0%", 0, false}, {"#", 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(leading_blanks(c.line), c.blanks) << c.line;
    EXPECT_EQ(is_comment_line(c.line, '%'), c.comment) << c.line;
  }
  EXPECT_TRUE(is_comment_line("  #", '#'));
}

TEST(SplitWords, RunsBetweenSeparators) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"", {}},
      {" \t ", {}},
      {"a", {"a"}},
      {"  -T  a.csv\tb ", {"-T", "a.csv", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a,b", {"a,b"}},
  };
  // Neighbouring separators count as one, so no empty words arise.
  for (const auto& [text, words] : cases) EXPECT_EQ(split_words(text, " \t\r\n"), words) << text;
}

TEST(CharacterClasses, DigitsAndBlanks) {
  for (const char c : std::string("0123456789")) EXPECT_TRUE(is_digit(c)) << c;
  // Includes the characters just before '0' and just after '9', and bytes that are negative where
  // char is signed.
  for (const char c : std::string("/:aA \xd9\xa0")) EXPECT_FALSE(is_digit(c)) << c;
  for (const char c : std::string(" \t")) EXPECT_TRUE(is_blank(c));
  for (const char c : std::string("\n\r\v\f_\xa0")) EXPECT_FALSE(is_blank(c));
}

}  // namespace
