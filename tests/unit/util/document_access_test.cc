/*
 * Checks which paths a document may write to and read from, in a small directory tree built anew
 * for each fixture test. SetUp makes the directories, files and symbolic links; a test then enters
 * one of the directories through WorkingDir before it builds a DocumentAccess or calls
 * resolved_path, since relative paths count from there. A refusal is its reason as text, and an
 * empty text means allowed. Two path tables run a second time with trust granted, where no path is
 * refused.
 */
#include "util/document_access.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "unit/test_support.h"

namespace {

const char kOutside[] = "outside the working directory and the document's directory";
const char kHidden[] = "a hidden file or directory";
const char kIrregular[] = "not a regular file";

// root/work is the working directory, root/paper holds the document.
class DocumentAccessTest : public testing::Test {
 protected:
  void SetUp() override {
    // Without this stop an empty root_ would put the directories below straight under "/".
    ASSERT_FALSE(scratch_.path().empty());
    root_ = scratch_.path();
    for (const char* dir : {"work", "work/sub", "work/.hid", "paper", "out", "results", ".secret",
                            ".secret/proj"})
      ASSERT_EQ(mkdir((root_ + "/" + dir).c_str(), 0755), 0) << dir;
    for (const char* file : {"out/x.db", "work/r.txt", "work/.hidden.txt", "work/.hid/f.txt",
                             "results/r.txt", ".secret/k.txt", ".secret/proj/data.txt"})
      std::ofstream(root_ + "/" + file) << "RESULT a=1\n";
    // A relative link target counts from the directory that holds the link, so "../out" in
    // root/work is root/out.
    ASSERT_EQ(symlink("../out", (root_ + "/work/link").c_str()), 0);
    // out/new.db is never created: writing through this link would make a file outside, although
    // the link itself lies inside.
    ASSERT_EQ(symlink("../out/new.db", (root_ + "/work/dangling").c_str()), 0);
    ASSERT_EQ(symlink(".hid/f.txt", (root_ + "/work/to-hidden").c_str()), 0);
  }

  ScratchDir scratch_;
  std::string root_;
};

struct PathCase {
  std::string path;
  std::string refusal;  // empty: allowed
};

TEST_F(DocumentAccessTest, WritesStayBelowTheWorkingOrTheDocumentsDirectoryAndAvoidHiddenNames) {
  WorkingDir cwd(root_ + "/work");
  ASSERT_TRUE(cwd.entered());
  const DocumentAccess access(DocumentTrust{}, "../paper/doc.tex");
  // Paths are judged by where they end up: "sub/../../out/x.db" starts inside root/work but climbs
  // to root and ends in root/out. "missing/../../out/x.db" does the same through a directory that
  // does not exist.
  const std::vector<PathCase> cases = {
      {"x.db", ""},
      {"sub/new.db", ""},
      {"./sub/../x.db", ""},
      {"../paper/x.db", ""},
      {root_ + "/work/sub/x.db", ""},
      {root_ + "/paper/x.db", ""},
      {"../out/x.db", kOutside},
      {"/zq-nonexistent/x.db", kOutside},
      {"sub/../../out/x.db", kOutside},
      {"missing/../../out/x.db", kOutside},
      {"link/x.db", kOutside},
      {"dangling", kOutside},
      {".hid/x.db", kHidden},
      {"sub/.x.db", kHidden},
      {"../paper/.git/x.db", kHidden},
  };
  for (const PathCase& c : cases) EXPECT_EQ(access.write_refusal(c.path), c.refusal) << c.path;

  const DocumentAccess trusted(DocumentTrust{true, std::nullopt}, "../paper/doc.tex");
  for (const PathCase& c : cases) EXPECT_EQ(trusted.write_refusal(c.path), "") << c.path;
}

TEST_F(DocumentAccessTest, ADocumentInTheWorkingDirectoryNamesOneDirectory) {
  WorkingDir cwd(root_ + "/work");
  ASSERT_TRUE(cwd.entered());
  // None of these names leads out of root/work, so both permitted directories are the same one and
  // the reason mentions just one.
  for (const char* document : {"doc.tex", "stdin", "./doc.tex"}) {
    EXPECT_EQ(DocumentAccess(DocumentTrust{}, document).write_refusal("../x.db"),
              "outside the document's directory")
        << document;
  }
}

TEST_F(DocumentAccessTest, ReadsTakeRegularFilesThatAreNotHiddenWhereverTheyAre) {
  WorkingDir cwd(root_ + "/work");
  ASSERT_TRUE(cwd.entered());
  const DocumentAccess access(DocumentTrust{}, "../paper/doc.tex");
  // A missing file is not refused, so opening it reports the error. "to-hidden" has a visible
  // name, but its target .hid/f.txt is hidden. Linux reports /proc/self/status as a regular file,
  // so the file type alone does not explain its refusal.
  const std::vector<PathCase> cases = {
      {"r.txt", ""},
      {"../results/r.txt", ""},
      {root_ + "/results/r.txt", ""},
      {"missing.txt", ""},
      {".hidden.txt", kHidden},
      {".hid/f.txt", kHidden},
      {"../.secret/k.txt", kHidden},
      {"to-hidden", kHidden},
      {"/dev/null", kIrregular},
      {"sub", kIrregular},
      {"/proc/self/status", kIrregular},
  };
  for (const PathCase& c : cases) EXPECT_EQ(access.read_refusal(c.path), c.refusal) << c.path;

  const DocumentAccess trusted(DocumentTrust{true, std::nullopt}, "../paper/doc.tex");
  for (const PathCase& c : cases) EXPECT_EQ(trusted.read_refusal(c.path), "") << c.path;
}

TEST_F(DocumentAccessTest, HiddenDirectoriesAboveTheWorkingDirectoryDoNotCount) {
  WorkingDir cwd(root_ + "/.secret/proj");
  ASSERT_TRUE(cwd.entered());
  // The same .secret/k.txt that is refused from root/work is readable here, because .secret now
  // lies above the working directory.
  const DocumentAccess access(DocumentTrust{}, "doc.tex");
  EXPECT_EQ(access.read_refusal("data.txt"), "");
  EXPECT_EQ(access.read_refusal("../k.txt"), "");
  EXPECT_EQ(access.write_refusal("x.db"), "");
  EXPECT_EQ(access.write_refusal("../x.db"), "outside the document's directory");
}

TEST(DocumentAccess, TheRefusalMessageNamesDocumentLineWhatAndWhy) {
  const AccessRefused refused("ATTACH of '/x.db'", "outside the document's directory");
  EXPECT_STREQ(refused.what(),
               "ATTACH of '/x.db' (outside the document's directory; --trust allows it)");
  EXPECT_EQ(refusal_message("doc.tex", 12, refused),
            "Refused in doc.tex:12: ATTACH of '/x.db' (outside the document's directory; --trust "
            "allows it)");
}

TEST_F(DocumentAccessTest, ResolvedPathsFollowLinksAndDropDotComponents) {
  WorkingDir cwd(root_ + "/work");
  ASSERT_TRUE(cwd.entered());
  // The scratch path may itself run through a link, so expected paths start from its resolved
  // form. realpath needs room for PATH_MAX bytes, 4096 on Linux.
  char real_root[4096];
  ASSERT_NE(realpath(root_.c_str(), real_root), nullptr);
  const std::string real = real_root;
  // Neither a nor b exists; missing components are still resolved by name.
  EXPECT_EQ(resolved_path("a/./b/../c"), real + "/work/a/c");
  EXPECT_EQ(resolved_path("link/x.db"), real + "/out/x.db");
  EXPECT_EQ(resolved_path("dangling"), real + "/out/new.db");
  EXPECT_EQ(resolved_path("//tmp/../"), "/");
}

}  // namespace
