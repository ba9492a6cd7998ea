/*
 * Checks how file name arguments with wildcards turn into a list of files. The fixture fills a
 * scratch directory, and each test adds arguments to one FileGlob and compares the list gathered
 * so far. The names are relative, so the scratch directory has to be the working directory before
 * anything is created.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "importer/file_glob.h"
#include "unit/test_support.h"

namespace {

using Names = std::vector<std::string>;

// A scratch directory that is the working directory while the test runs.
class GlobDir : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cwd_.entered());
    for (const char* name : {"b.txt", "A.txt", "c.txt", "a.dat", "B.dat", ".hidden.txt"})
      std::ofstream(name) << "x\n";
    ASSERT_EQ(mkdir("sub", 0755), 0);
    ASSERT_EQ(mkdir("sub/x.txt.d", 0755), 0);
    std::ofstream("sub/z.txt") << "x\n";
  }

  // cwd_ is built from dir_.path(), so dir_ has to be declared first; it is also destroyed last.
  const ScratchDir dir_;
  const WorkingDir cwd_{dir_.path()};
};

TEST_F(GlobDir, ExpandsInArgumentOrderAndSortsEachPatternCaselessly) {
  FileGlob glob;
  ASSERT_TRUE(glob.add("*.txt"));
  ASSERT_TRUE(glob.add("literal-missing.txt"));
  ASSERT_TRUE(glob.add("*.dat"));
  ASSERT_TRUE(glob.add("sub/*"));
  EXPECT_EQ(glob.files(), (Names{"A.txt", "b.txt", "c.txt", "literal-missing.txt", "a.dat", "B.dat",
                                 "sub/x.txt.d", "sub/z.txt"}));
}

TEST_F(GlobDir, QuestionMarkAndRepeatedNames) {
  FileGlob glob;
  ASSERT_TRUE(glob.add("?.txt"));
  ASSERT_TRUE(glob.add("b.txt"));
  EXPECT_EQ(glob.files(), (Names{"A.txt", "b.txt", "c.txt", "b.txt"}));
}

// The names . and .. are accepted but not listed, a missing file is listed, and brackets are no
// wildcard.
TEST_F(GlobDir, NamesWithoutWildcardsAreKeptAsWritten) {
  FileGlob glob;
  for (const char* name : {"nope.txt", ".", "..", "sub", "./b.txt", "[ab].txt"})
    ASSERT_TRUE(glob.add(name)) << name;
  EXPECT_EQ(glob.files(), (Names{"nope.txt", "sub", "./b.txt", "[ab].txt"}));
}

TEST_F(GlobDir, DotEntriesAreDropped) {
  FileGlob glob;
  ASSERT_TRUE(glob.add(".*"));
  ASSERT_TRUE(glob.add("./.*"));
  EXPECT_EQ(glob.files(), (Names{".hidden.txt", "./.hidden.txt"}));
}

TEST_F(GlobDir, PatternsWithoutMatchesFailAndLeaveTheList) {
  FileGlob glob;
  ASSERT_TRUE(glob.add("a.dat"));
  // In sub, the pattern .? could match only .., which is dropped, so it counts as unmatched.
  for (const std::string pattern : {"*.csv", "missing/*.txt", "?", "sub/.?"}) {
    EXPECT_FALSE(glob.add(pattern)) << pattern;
    EXPECT_EQ(glob.error(), "Error while globbing files: no file matches " + pattern);
  }
  EXPECT_EQ(glob.files(), (Names{"a.dat"}));
}

}  // namespace
