/*
 * Tests how a result line is taken apart: finding its marker, cutting it into fields, splitting a
 * field into key and value, and giving repeated keys names of their own. The first tests check
 * these steps one at a time with tables of input and expected output. The last one checks them
 * together through name_fields(), and field_value() against the same tables.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "importer/result_line.h"

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// The result is the length of the marker with its one blank or tab, so "# RESULT a=1" gives 9; 0
// means no marker. The marker has to start the line, in capitals, and a '\r' does not count as its
// blank.
TEST(ResultPrefix, RecognisesTheThreeMarkers) {
  const std::vector<std::pair<std::string, size_t>> cases = {
      {"RESULT a=1", 7},      {"RESULT\ta=1", 7},  {"RESULT ", 7},       {"// RESULT a=1", 10},
      {"// RESULT\ta=1", 10}, {"# RESULT a=1", 9}, {"# RESULT\t", 9},    {"RESULT", 0},
      {"RESULTS x=1", 0},     {" RESULT x=1", 0},  {"result x=1", 0},    {"#RESULT a=1", 0},
      {"//RESULT a=1", 0},    {"// RESULT", 0},    {"#  RESULT a=1", 0}, {"", 0},
      {"RESULT\r", 0},
  };
  for (const auto& [line, prefix] : cases) EXPECT_EQ(result_prefix(line), prefix) << line;
}

// Later equals signs stay in the value, and a field without one gets the value "1".
TEST(SplitKeyValue, SplitsAtTheFirstEqualsSign) {
  const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> cases = {
      {"n=10", {"n", "10"}},           {"n=", {"n", ""}}, {"expr=a=b", {"expr", "a=b"}},
      {"verified", {"verified", "1"}}, {"=5", {"", "5"}}, {"=", {"", ""}},
  };
  for (const auto& [field, kv] : cases) EXPECT_EQ(split_keyvalue(field), kv) << field;
}

// The steps share one set of used names, so their order matters. The second "a" finds "a1" taken
// by a real key and becomes "a2"; "a3", by then given out, becomes "a31".
TEST(UniqueKey, NumbersRepeatsWithTheFirstFreeSuffix) {
  UniqueKeys used;
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"a", "a"},  {"a1", "a1"}, {"a", "a2"}, {"a", "a3"}, {"a3", "a31"}, {"a4", "a4"},
      {"a", "a5"}, {"b", "b"},   {"", ""},    {"", "1"},   {"1", "11"},   {"", "2"},
  };
  for (const auto& [key, name] : steps) EXPECT_EQ(used.unique_key(key), name) << key;
}

// Trying suffixes from 1 again for each repeat would take about 5 billion tries here. ASSERT stops
// at the first wrong name instead of reporting thousands.
TEST(UniqueKey, ManyRepeatsOfOneKey) {
  UniqueKeys used;
  EXPECT_EQ(used.unique_key("k"), "k");
  for (int n = 1; n <= 100000; ++n) ASSERT_EQ(used.unique_key("k"), "k" + std::to_string(n));
}

// With blanks as separator, runs of them count as one; with tabs, blanks belong to the fields, so
// "RESULT\t \t" has one field whose key is a blank.
TEST(NameFields, SplitsLinesIntoNamedFields) {
  const std::vector<std::pair<std::string, Fields>> cases = {
      {"RESULT n=10 t=2.5 ok", {{"n", "10"}, {"t", "2.5"}, {"ok", "1"}}},
      {"RESULT\ta=1\tb=x y", {{"a", "1"}, {"b", "x y"}}},
      {"RESULT  a=1   b=2 ", {{"a", "1"}, {"b", "2"}}},
      {"RESULT\t\ta=1\t\t", {{"a", "1"}}},
      // A tab anywhere, the marker's blank included, makes tab the separator.
      {"RESULT\ta=1 b=2", {{"a", "1 b=2"}}},
      {"RESULT a=1 b=2\tc", {{"a", "1 b=2"}, {"c", "1"}}},
      {"// RESULT x=1", {{"x", "1"}}},
      {"# RESULT x=", {{"x", ""}}},
      {"RESULT a=1 a=2 a=3", {{"a", "1"}, {"a1", "2"}, {"a2", "3"}}},
      {"RESULT a=1 a1=5 a=2", {{"a", "1"}, {"a1", "5"}, {"a2", "2"}}},
      {"RESULT =5 =6", {{"", "5"}, {"1", "6"}}},
      {"RESULT t=2.5\r", {{"t", "2.5\r"}}},
      // Lines without a marker (imported with -a) are split as a whole.
      {"a=1 b=2", {{"a", "1"}, {"b", "2"}}},
      {"RESULTS=3", {{"RESULTS", "3"}}},
      {"", {}},
      {"RESULT ", {}},
      {"RESULT     ", {}},
      {"RESULT\t \t", {{" ", "1"}}},
  };
  for (const auto& [line, fields] : cases) {
    EXPECT_EQ(name_fields(line), fields) << line;
    // One field's value alone, and none past the last field.
    for (size_t k = 0; k < fields.size(); ++k) EXPECT_EQ(field_value(line, k), fields[k].second);
    // Asking one past the end has to give an empty value, not fail.
    EXPECT_EQ(field_value(line, fields.size()), "") << line;
  }
}

}  // namespace
