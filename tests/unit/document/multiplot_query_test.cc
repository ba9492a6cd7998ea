/*
 * Checks how groups are paired with old entries: the result holds, per group, an index into the
 * old entries or kNoEntry. Equal legends are paired first, and the remaining groups then take the
 * remaining entries in order.
 */
#include "document/multiplot_query.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct AssignCase {
  const char* name;
  std::vector<std::string> legends;
  std::vector<std::optional<std::string>> old_legends;  // nullopt: an entry without legend
  // With groups a, b, c and entries x, c, y, c takes 1 first, then a takes 0 and b takes 2.
  std::vector<size_t> expected;
};

TEST(AssignOldEntries, LegendsFirstThenLeftoversInOrder) {
  const size_t none = kNoEntry;
  const std::vector<AssignCase> cases = {
      {"all match in order", {"a", "b"}, {"a", "b"}, {0, 1}},
      {"a new group in the middle", {"a", "b", "c"}, {"a", "c"}, {0, none, 1}},
      {"left over groups take left over entries", {"a", "b", "c"}, {"x", "c", "y"}, {0, 2, 1}},
      {"entries without legend are left overs", {"a", "b"}, {std::nullopt, "a"}, {1, 0}},
      {"a legend twice takes its entries in turn", {"a", "a"}, {"a", "b", "a"}, {0, 2}},
      {"more groups than entries", {"a", "b", "c"}, {"b"}, {none, 0, none}},
      {"no old entries", {"a"}, {}, {none}},
      {"no groups", {}, {"a"}, {}},
  };
  for (const AssignCase& c : cases) {
    std::vector<const std::string*> old;
    // The reference matters: the stored pointers must point into c.old_legends, not into a loop
    // copy.
    for (const auto& legend : c.old_legends) old.push_back(legend ? &*legend : nullptr);
    EXPECT_EQ(assign_old_entries(c.legends, old), c.expected) << c.name;
  }
}

}  // namespace
