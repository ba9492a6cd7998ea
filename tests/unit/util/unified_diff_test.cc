/*
 * Checks unified_diff against exact output for small texts, then on random texts by properties.
 * For those, apply must rebuild the new text from the old one and the diff, and changed_lines must
 * match edit_distance, which works out the smallest number of edits without the diff. These
 * helpers take texts apart with split.
 */
#include "util/unified_diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct DiffCase {
  const char* name;
  std::string old_text;
  std::string new_text;
  std::string diff;
};

TEST(UnifiedDiff, Hunks) {
  const std::vector<DiffCase> cases = {
      {"equal", "a\nb\n", "a\nb\n", ""},
      {"one line changed", "a\nb\nc\n", "a\nB\nc\n",
       "--- a/f\t\n+++ b/f\t\n@@ -1,3 +1,3 @@\n a\n-b\n+B\n c\n"},
      {"insert into empty", "", "x\ny\n", "--- a/f\t\n+++ b/f\t\n@@ -0,0 +1,2 @@\n+x\n+y\n"},
      {"remove all", "x\n", "", "--- a/f\t\n+++ b/f\t\n@@ -1 +0,0 @@\n-x\n"},
      {"context of three", "1\n2\n3\n4\n5\n6\n7\n8\n9\n", "1\n2\n3\n4\nV\n6\n7\n8\n9\n",
       "--- a/f\t\n+++ b/f\t\n@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+V\n 6\n 7\n 8\n"},
      {"far apart: two hunks", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n", "X\n2\n3\n4\n5\n6\n7\n8\n9\nY\n",
       "--- a/f\t\n+++ b/f\t\n@@ -1,4 +1,4 @@\n-1\n+X\n 2\n 3\n 4\n@@ -7,4 +7,4 @@\n 7\n 8\n 9\n-10\n+Y\n"},
      {"six apart: one hunk", "1\n2\n3\n4\n5\n6\n7\n8\n", "X\n2\n3\n4\n5\n6\n7\nY\n",
       "--- a/f\t\n+++ b/f\t\n@@ -1,8 +1,8 @@\n-1\n+X\n 2\n 3\n 4\n 5\n 6\n 7\n-8\n+Y\n"},
      {"line appended", "a\n", "a\nb\n", "--- a/f\t\n+++ b/f\t\n@@ -1 +1,2 @@\n a\n+b\n"},
      {"no final newline", "a\nb", "a\nb\n",
       "--- a/f\t\n+++ b/f\t\n@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+b\n"},
  };
  for (const DiffCase& c : cases) EXPECT_EQ(unified_diff("f", c.old_text, c.new_text), c.diff) << c.name;
}

// A final newline makes no extra empty line, so texts with and without one split alike.
std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Applies a diff of texts that end in newlines the way patch does, checking
// every context and removed line against the old text on the way.
std::string apply(const std::string& old_text, const std::string& diff) {
  const std::vector<std::string> old_lines = split(old_text);
  const std::vector<std::string> diff_lines = split(diff);
  std::string out;
  size_t next = 0;  // the next old line not yet copied
  for (size_t d = 2; d < diff_lines.size(); ++d) {
    const std::string& line = diff_lines[d];
    if (line.compare(0, 4, "@@ -") == 0) {
      size_t first = std::stoul(line.substr(4));
      // A comma after the space belongs to the new range, as in "-1 +1,2".
      const size_t comma = line.find(',', 4), space = line.find(' ', 4);
      const bool empty = comma < space && std::stoul(line.substr(comma + 1)) == 0;
      // Line numbers start at 1, so "-2,7" gives index 1. The empty range "-0,0" is already index
      // 0, and decrementing it would wrap around.
      if (!empty) --first;
      EXPECT_GE(first, next) << diff;
      for (; next < first && next < old_lines.size(); ++next) out += old_lines[next] + "\n";
    } else if (line[0] == '+') {
      out += line.substr(1) + "\n";
    } else {
      EXPECT_LT(next, old_lines.size()) << diff;
      // EXPECT_LT does not end the test, so this stops the reads below from running past
      // old_lines.
      if (next >= old_lines.size()) break;
      EXPECT_EQ(line.substr(1), old_lines[next]) << diff;
      if (line[0] == ' ') out += old_lines[next] + "\n";
      ++next;
    }
  }
  for (; next < old_lines.size(); ++next) out += old_lines[next] + "\n";
  return out;
}

// The number of lines a shortest edit removes and adds, by dynamic programming.
size_t edit_distance(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  // lcs[i][j] is the length of the longest common subsequence of a from i and b from j. The loops
  // run backwards because a cell needs those after it.
  std::vector<std::vector<size_t>> lcs(a.size() + 1, std::vector<size_t>(b.size() + 1, 0));
  for (size_t i = a.size(); i-- > 0;) {
    for (size_t j = b.size(); j-- > 0;) {
      lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    }
  }
  // Lines outside the common ones are removed or added: from a, b, c to a, B, c that is 3 + 3 - 2
  // * 2 = 2.
  return a.size() + b.size() - 2 * lcs[0][0];
}

// The number of removed and added lines of a diff.
size_t changed_lines(const std::string& diff) {
  size_t n = 0;
  const std::vector<std::string> lines = split(diff);
  for (size_t d = 2; d < lines.size(); ++d) n += lines[d][0] == '+' || lines[d][0] == '-' ? 1 : 0;
  return n;
}

TEST(UnifiedDiff, RandomEditsApplyBackAndAreShortest) {
  std::mt19937 random(20261224);
  const auto text = [&random](size_t lines) {
    std::string t;
    // With just four different lines, repeats leave many ways to align the texts.
    for (size_t i = 0; i < lines; ++i) t += std::string(1, static_cast<char>('a' + random() % 4)) + "\n";
    return t;
  };
  for (int round = 0; round < 500; ++round) {
    const std::string a = text(random() % 40), b = text(random() % 40);
    const std::string diff = unified_diff("f", a, b);
    if (a == b) {
      EXPECT_EQ(diff, "");
    } else {
      EXPECT_EQ(apply(a, diff), b) << "old:\n" << a << "new:\n" << b << "diff:\n" << diff;
      EXPECT_EQ(changed_lines(diff), edit_distance(split(a), split(b))) << diff;
    }
  }
}

}  // namespace
