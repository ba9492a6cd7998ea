#include "util/document_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "unit/test_support.h"

namespace {

// file_holds compares block by block; texts around a block's size show a
// block boundary handled wrongly.
TEST(FileHolds, TrueOnlyForTheSameBytes) {
  const ScratchDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string file = dir.path() + "/doc.tex";
  const std::string big(65536 * 2 + 7, 'x');
  std::string changed_late = big;
  changed_late[65536 + 3] = 'y';
  struct Case {
    std::string on_disk;
    std::string content;
    bool holds;
  };
  const std::vector<Case> cases = {
      {"", "", true},
      {"abc\n", "abc\n", true},
      {"abc\n", "abd\n", false},
      {"abc\n", "abc", false},
      {"abc", "abc\n", false},
      {"", "a", false},
      {big, big, true},
      {big, changed_late, false},
      {big, big.substr(0, 65536), false},
      {big.substr(0, 65536), big, false},
  };
  for (const Case& c : cases) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.on_disk;
    EXPECT_EQ(file_holds(file, c.content), c.holds)
        << c.on_disk.size() << " bytes on disk, " << c.content.size() << " expected";
    std::string read;
    ASSERT_EQ(read_file(file, read), 0);
    EXPECT_EQ(read, c.on_disk);
  }
  EXPECT_FALSE(file_holds(dir.path() + "/missing.tex", ""));
  EXPECT_FALSE(file_holds(dir.path(), ""));  // a directory
}

}  // namespace
