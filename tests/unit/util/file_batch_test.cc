/*
 * Checks what a FileBatch leaves on disk after a commit, after a commit that fails, and when it is
 * dropped without one. Each test puts files into a fresh scratch directory, queues new contents
 * with add and then reads the files back. Directory listings are compared as a whole, so a
 * leftover temporary file fails a test just as a wrong content does.
 */
#include "util/file_batch.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "unit/test_support.h"

namespace {

class FileBatchTest : public testing::Test {
 protected:
  // Stops a test before its body when the directory could not be made; path() would otherwise give
  // names directly under the root.
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }

  std::string path(const std::string& name) const { return dir_.path() + "/" + name; }

  void write(const std::string& name, const std::string& content) const {
    // The temporary stream is closed at the end of this statement, so the content is on disk
    // before the caller goes on.
    std::ofstream(path(name), std::ios::binary) << content;
  }

  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
  }

  // The names in the directory, hidden ones included.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    DIR* d = opendir(dir_.path().c_str());
    if (d == nullptr) return found;
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") found.push_back(name);
    }
    closedir(d);
    // readdir promises no order, and the tests compare against sorted lists.
    std::sort(found.begin(), found.end());
    return found;
  }

 private:
  ScratchDir dir_;
};

TEST_F(FileBatchTest, ReplacesEveryFileKeepingModesAndLinks) {
  write("script.gp", "old script\n");
  write("data.txt", "old data\n");
  ASSERT_EQ(chmod(path("data.txt").c_str(), 0640), 0);
  // The link's target is relative to the directory of the link, so it resolves whatever the
  // working directory is.
  ASSERT_EQ(symlink("script.gp", path("link.gp").c_str()), 0);

  FileBatch batch;
  batch.add(path("data.txt"), "new data\n");
  batch.add(path("link.gp"), "new script\n");
  batch.commit();

  EXPECT_TRUE(batch.empty());
  EXPECT_EQ(read("data.txt"), "new data\n");
  EXPECT_EQ(read("script.gp"), "new script\n");
  struct stat st;
  ASSERT_EQ(stat(path("data.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // lstat looks at the link itself; stat would follow it and report script.gp instead.
  ASSERT_EQ(lstat(path("link.gp").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(names(), (std::vector<std::string>{"data.txt", "link.gp", "script.gp"}));
}

TEST_F(FileBatchTest, OneFileThatCannotBeWrittenLeavesThemAll) {
  write("data.txt", "old data\n");
  write("created.txt", "");

  {
    // The batch lives in its own block so that its destructor has run before the directory is
    // checked.
    FileBatch batch;
    batch.add(path("data.txt"), "new data\n");
    batch.add(path("created.txt"), "new\n", path("created.txt"));
    batch.add(path("missing.gp"), "new script\n");
    try {
      batch.commit();
      FAIL() << "a missing target must fail the batch";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()),
                "Error writing " + path("missing.gp") + ": No such file or directory");
    }
  }
  // The first file is unchanged; the file made for the batch is gone again;
  // no temporary file or backup is left.
  EXPECT_EQ(read("data.txt"), "old data\n");
  EXPECT_EQ(names(), std::vector<std::string>{"data.txt"});
}

TEST_F(FileBatchTest, CreatedFileIsRemovedWhenNothingIsCommitted) {
  write("created.txt", "");
  {
    FileBatch batch;
    batch.add(path("created.txt"), "data\n", path("created.txt"));
  }
  EXPECT_EQ(names(), std::vector<std::string>{});

  // The same batch again, now committed: its destructor must leave the created file alone.
  write("created.txt", "");
  {
    FileBatch batch;
    batch.add(path("created.txt"), "data\n", path("created.txt"));
    batch.commit();
  }
  EXPECT_EQ(read("created.txt"), "data\n");
}

TEST_F(FileBatchTest, TargetThatIsNoRegularFileIsWrittenToDirectly) {
  write("doc.tex", "old\n");
  FileBatch batch;
  batch.add(path("doc.tex"), "new\n");
  batch.add("/dev/null", "discarded\n");
  batch.commit();
  EXPECT_EQ(read("doc.tex"), "new\n");
  EXPECT_EQ(names(), std::vector<std::string>{"doc.tex"});
}

}  // namespace
