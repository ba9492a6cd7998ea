// The reading of the entry lines of a plot command that an earlier run
// wrote, against the pattern that defines it.
#include <gtest/gtest.h>

#include <boost/regex.hpp>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "gnuplot/gnuplot_text.h"

namespace {

// The definition: group 1 holds the title, group 2 the options, group 3 the
// continuation.
const boost::regex kEntry(
    "[[:blank:]]*'(?:[^']|'')+' index [0-9]+( title \"[^\"]*\")?( .*?)?(, \\\\)?[[:blank:]]*");

// One reading of a line, in a form that both readers can fill and the tests compare field by
// field. For a line that is no entry, options is empty and continued is false.
struct Entry {
  bool matches;
  std::string options;
  bool continued;
};

// The reference result. regex_match has to cover the whole line, and the lazy group 2 leaves as
// much as it can to the continuation and the trailing blanks: three blanks after the index give
// options of one blank, the one the group has to start with. A group 2 that took no part reads as
// an empty string.
Entry by_pattern(const std::string& line) {
  boost::smatch m;
  if (!boost::regex_match(line, m, kEntry)) return {false, "", false};
  return {true, m.str(2), m[3].matched};
}

// The title the pattern reads: the text between the quotes of group 1.
std::optional<std::string> title_by_pattern(const std::string& line) {
  boost::smatch m;
  if (!boost::regex_match(line, m, kEntry) || !m[1].matched) return std::nullopt;
  // Group 1 starts with a blank, the word title, a blank and a quote, 8 characters, and ends with
  // one more quote. With the title g=1 its length is 12, so 12 - 9 = 3 characters are kept.
  return m.str(1).substr(8, static_cast<size_t>(m.length(1)) - 9);
}

Entry read(const std::string& line) {
  // The start value "unset" shows up in a comparison if a matching line leaves options unwritten.
  Entry e{false, "unset", false};
  e.matches = read_plot_entry(line, e.options, e.continued);
  // What a failed reading leaves in options is not compared; clearing it makes the result equal to
  // the pattern's.
  if (!e.matches) e.options.clear();
  return e;
}

std::optional<std::string> title_read(const std::string& line) {
  std::string options;
  bool continued = false;
  // Starts with a value, so a matching line without a title passes only if the call resets it to
  // nullopt.
  std::optional<std::string> title = "unset";
  if (!read_plot_entry(line, options, continued, &title)) return std::nullopt;
  return title;
}

TEST(PlotEntry, Lines) {
  const std::vector<std::pair<std::string, Entry>> cases = {
      {"    'f.txt' index 0 with linespoints", {true, " with linespoints", false}},
      {"    'f.txt' index 12 title \"g=1\" with lines lw 2, \\", {true, " with lines lw 2", true}},
      {"    'f.txt' index 3 title \"g=1\", \\", {true, "", true}},
      {"    'f.txt' index 3 title \"g=1\"", {true, "", false}},
      {"'f.txt' index 3", {true, "", false}},
      {"'f.txt' index 3   ", {true, " ", false}},
      {"'f.txt' index 3, \\  ", {true, "", true}},
      {"'f.txt' index 3 w l, \\   ", {true, " w l", true}},
      {"'f.txt' index 3 w l , \\", {true, " w l ", true}},
      {"'f.txt' index 3 w l,\\", {true, " w l,\\", false}},
      // A title that something other than options follows counts as options.
      {"'f.txt' index 3 title \"a\"b", {true, " title \"a\"b", false}},
      {"'f.txt' index 3 title \"a\"b, \\", {true, " title \"a\"b", true}},
      {"'f.txt' index 3 title \"open", {true, " title \"open", false}},
      // Tabs and carriage returns: the pattern's blanks.
      {"\t'f.txt' index 3 w l, \\\t", {true, " w l", true}},
      {"'f.txt' index 3 w l, \\\r", {true, " w l, \\\r", false}},
      {"'f.txt' index 3\r", {false, "", false}},
      // A quote in the file name is doubled.
      {"    'it''s-data.txt' index 0 with lines", {true, " with lines", false}},
      {"'''' index 1, \\", {true, "", true}},
      // Not entries.
      {"'it's-data.txt' index 0", {false, "", false}},
      {"''' index 3", {false, "", false}},
      {"'f.txt' index x", {false, "", false}},
      {"'' index 3", {false, "", false}},
      {"'f.txt'  index 3", {false, "", false}},
      {"'f.txt' index 3x", {false, "", false}},
      {"'f.txt' index 3,\\", {false, "", false}},
      {"x 'f.txt' index 3", {false, "", false}},
      {"plot \\", {false, "", false}},
      {"", {false, "", false}},
  };
  // The pattern is held against the table first, so a wrong row is told apart from a wrong
  // reading. Titles have no column in the table and are compared with the pattern alone.
  for (const auto& [line, expected] : cases) {
    const Entry pattern = by_pattern(line);
    ASSERT_EQ(pattern.matches, expected.matches) << line;
    EXPECT_EQ(pattern.options, expected.options) << line;
    EXPECT_EQ(pattern.continued, expected.continued) << line;
    const Entry got = read(line);
    EXPECT_EQ(got.matches, expected.matches) << line;
    EXPECT_EQ(got.options, expected.options) << line;
    EXPECT_EQ(got.continued, expected.continued) << line;
    EXPECT_EQ(title_read(line), title_by_pattern(line)) << line;
  }
}

// Random lines made of the pieces of entries, and of bytes that are blanks
// to the pattern or to neither.
TEST(PlotEntry, AgreesWithThePatternOnRandomLines) {
  static const char* const kPieces[] = {
      " ",     "  ", "\t", "\v", "\r",        "'",  "'f.txt'",      "'a b'",          " index ",
      "index", "0",  "17", "x",  " title \"", "\"", "g=1",          " with lines",    " lw 2",
      ", \\",  ",",  "\\", " ,", "é",         "\f", " title \"a\"", "'d.txt' index 4"};
  constexpr size_t kCount = sizeof kPieces / sizeof kPieces[0];
  // The fixed seed gives the same lines in each run of a build, so a failure can be repeated.
  std::mt19937_64 rng(9);
  for (int k = 0; k < 100000; ++k) {
    std::string line;
    // About half the lines begin as a proper entry, since pieces strung together at random form
    // one far less often.
    if (rng() % 2 == 0) {
      line = std::string(rng() % 5, ' ') + (rng() % 3 == 0 ? "'it''s'" : "'f.txt'") + " index " +
             std::to_string(rng() % 100);
      if (rng() % 3 == 0) line += " title \"g=" + std::to_string(rng() % 10) + "\"";
    }
    for (uint64_t pieces = rng() % 7; pieces > 0; --pieces) line += kPieces[rng() % kCount];
    if (rng() % 3 == 0) line += ", \\";
    // Takes one of the first four pieces, so the order of kPieces matters here: they put white
    // space after a possible continuation.
    if (rng() % 3 == 0) line += kPieces[rng() % 4];
    const Entry pattern = by_pattern(line);
    const Entry got = read(line);
    ASSERT_EQ(got.matches, pattern.matches) << "'" << line << "'";
    ASSERT_EQ(got.options, pattern.options) << "'" << line << "'";
    ASSERT_EQ(got.continued, pattern.continued) << "'" << line << "'";
    ASSERT_EQ(title_read(line), title_by_pattern(line)) << "'" << line << "'";
  }
}

}  // namespace
