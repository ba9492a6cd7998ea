#include "util/line_diff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(LineDiff, PrintsBothSidesOfEveryDifferingLine) {
  struct Case {
    std::string a, b, printed;
  };
  const std::vector<Case> cases = {
      {"", "", ""},
      {"x\ny\n", "x\ny\n", ""},
      {"x\ny", "x\ny\n", ""},  // A missing final newline is no difference.
      {"x\ny\nz\n", "x\nY\nz\n", "A#1#y\nB#1#Y\n"},
      {"a\nb\n", "A\nb\nc\n", "A#0#a\nB#0#A\nA#2#\nB#2#c\n"},
      {"a\n\n", "a\n", ""},  // Nor is an empty line against none.
      {"a\n", "", "A#0#a\nB#0#\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    print_line_diff(c.a, c.b);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.a << "|" << c.b;
  }
}

}  // namespace
