/*
 * Exercises FileBatch, which collects new texts for several files and puts them in place at
 * commit(), leaving the old texts when one of the files fails. Tests work in a scratch directory
 * and check contents, inodes and the full list of names, so that a forgotten temporary file shows
 * up. A snapshot taken before a change and passed to add() makes commit() refuse a file that
 * differs from what was read. Files with several hard links, and targets that are no regular
 * files, are written directly instead of being replaced.
 */
#include "util/file_batch.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "unit/test_support.h"

namespace {

class FileBatchTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }

  std::string path(const std::string& name) const { return dir_.path() + "/" + name; }

  // Rewrites an existing file in place, so its inode, mode and hard links stay. The temporary
  // stream closes at the end of the statement, so the text is on file before the next step.
  void write(const std::string& name, const std::string& content) const {
    std::ofstream(path(name), std::ios::binary) << content;
  }

  // A missing file reads as an empty text, the same as an empty one; names() tells the two apart.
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
    // readdir promises no order, and the tests compare with fixed lists.
    std::sort(found.begin(), found.end());
    return found;
  }

 private:
  ScratchDir dir_;
};

TEST_F(FileBatchTest, ReplacesEveryFileKeepingModesAndLinks) {
  write("script.gp", "old script\n");
  write("data.txt", "old data\n");
  // A mode unlike the usual 0644 of a new file, so a replacement that did not take over the old
  // mode would be noticed.
  ASSERT_EQ(chmod(path("data.txt").c_str(), 0640), 0);
  ASSERT_EQ(symlink("script.gp", path("link.gp").c_str()), 0);

  FileBatch batch;
  batch.add(path("data.txt"), "new data\n");
  // The text has to reach script.gp through the link, while link.gp stays a link; a plain rename
  // onto this path would replace the link itself.
  batch.add(path("link.gp"), "new script\n");
  batch.commit();

  EXPECT_TRUE(batch.empty());
  EXPECT_EQ(read("data.txt"), "new data\n");
  EXPECT_EQ(read("script.gp"), "new script\n");
  struct stat st;
  ASSERT_EQ(stat(path("data.txt").c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(lstat(path("link.gp").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(names(), (std::vector<std::string>{"data.txt", "link.gp", "script.gp"}));
}

TEST_F(FileBatchTest, OneFileThatCannotBeWrittenLeavesThemAll) {
  write("data.txt", "old data\n");
  write("created.txt", "");

  {
    // The inner block ends the batch's life before the checks below, since its destructor takes
    // part in the cleaning up.
    FileBatch batch;
    batch.add(path("data.txt"), "new data\n");
    // The third argument names a file that was made for this batch, which the batch removes unless
    // it is committed.
    batch.add(path("created.txt"), "new\n", path("created.txt"));
    // The failing file comes last, so a batch that replaced files one by one would already have
    // changed data.txt.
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

  write("created.txt", "");
  {
    FileBatch batch;
    batch.add(path("created.txt"), "data\n", path("created.txt"));
    // After a successful commit the destructor must leave the created file alone.
    batch.commit();
  }
  EXPECT_EQ(read("created.txt"), "data\n");
}

TEST_F(FileBatchTest, TargetThatIsNoRegularFileIsWrittenToDirectly) {
  write("doc.tex", "old\n");
  FileBatch batch;
  batch.add(path("doc.tex"), "new\n");
  // A rename would put a regular file in place of the device, so the text has to be written into
  // it.
  batch.add("/dev/null", "discarded\n");
  batch.commit();
  EXPECT_EQ(read("doc.tex"), "new\n");
  EXPECT_EQ(names(), std::vector<std::string>{"doc.tex"});
}

TEST_F(FileBatchTest, AFileChangedSinceItWasReadLeavesTheWholeBatch) {
  struct Change {
    const char* what;
    std::function<void(const std::string&)> make;
  };
  // The changes differ in what gives them away: the first in its size, the second in its inode
  // though its text is the same, the third in neither.
  const std::vector<Change> changes = {
      {"a line appended",
       [](const std::string& p) { std::ofstream(p, std::ios::app) << "mine\n"; }},
      {"replaced by another file",
       [](const std::string& p) {
         std::ofstream(p + ".new") << "old doc\n";
         // ASSERT_EQ returns from this lambda alone, so a failure here does not end the test.
         ASSERT_EQ(rename((p + ".new").c_str(), p.c_str()), 0);
       }},
      {"same size and time, other text",
       [](const std::string& p) {
         struct stat st;
         ASSERT_EQ(stat(p.c_str(), &st), 0);
         std::ofstream(p, std::ios::binary | std::ios::trunc) << "OLD DOC\n";
         // "OLD DOC\n" has 8 bytes like "old doc\n", and the old times are put back, so comparing
         // size and modification time would miss this change.
         const struct timespec times[2] = {st.st_atim, st.st_mtim};
         ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
       }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    write("data.txt", "old data\n");
    write("doc.tex", "old doc\n");
    FileSnapshot as_read;
    // The snapshot has to be taken before the change is made, as it stands for what the program
    // read.
    ASSERT_EQ(read_snapshot(path("doc.tex"), as_read), 0);
    EXPECT_EQ(as_read.content, "old doc\n");
    change.make(path("doc.tex"));
    const std::string changed = read("doc.tex");

    FileBatch batch;
    // data.txt is unchanged and could be written; it must keep its old text because doc.tex fails.
    batch.add(path("data.txt"), "new data\n");
    batch.add(path("doc.tex"), "new doc\n", as_read);
    try {
      batch.commit();
      ADD_FAILURE() << "a changed file must fail the batch";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()),
                "Error writing " + path("doc.tex") + ": changed since it was read; run again");
    }
    EXPECT_EQ(read("data.txt"), "old data\n");
    EXPECT_EQ(read("doc.tex"), changed);
    EXPECT_EQ(names(), (std::vector<std::string>{"data.txt", "doc.tex"}));
  }

  // Unchanged since read: replaced.
  FileSnapshot as_read;
  // The file still holds "OLD DOC\n" from the last round. A new snapshot makes that the expected
  // text, so the commit goes through.
  ASSERT_EQ(read_snapshot(path("doc.tex"), as_read), 0);
  FileBatch batch;
  batch.add(path("doc.tex"), "new doc\n", as_read);
  batch.commit();
  EXPECT_EQ(read("doc.tex"), "new doc\n");
}

// A new text in pieces of many sizes, the largest beyond a block of the
// writes, out of buffers that the text keeps; and the text of the pieces.
std::pair<TextPieces, std::string> pieces_of_many_sizes() {
  // The pieces are views into the buffers. The owners handed to TextPieces keep those buffers
  // alive once the local vectors are gone.
  std::vector<TextPieces::Owner> owners;
  std::vector<std::shared_ptr<const std::string>> buffers;
  std::string whole;
  const auto add = [&](std::string part) {
    // Has to come before the move below, which leaves part without a known content.
    whole += part;
    buffers.push_back(std::make_shared<const std::string>(std::move(part)));
    owners.push_back(buffers.back());
  };
  // Lengths jump about below 997: i = 0 gives a lone newline, i = 31 gives 961 letters and i = 32
  // gives 1024 - 997 = 27.
  for (size_t i = 0; i < 300; ++i)
    add(std::string(i * i % 997, static_cast<char>('a' + i % 26)) + "\n");
  add(std::string(200000, 'z') + "\n");
  add("end\n");
  TextPieces pieces(owners);
  for (const auto& buffer : buffers) pieces.append(*buffer);
  return {pieces, whole};
}

// The text in pieces reaches the file byte for byte, by a rename or into the
// file itself, and the file's snapshot guards it as for a text in one piece.
TEST_F(FileBatchTest, ATextInPiecesIsWrittenAsItsBytes) {
  const auto [pieces, whole] = pieces_of_many_sizes();
  write("doc.tex", "old doc\n");
  auto as_read = std::make_shared<FileSnapshot>();
  ASSERT_EQ(read_snapshot(path("doc.tex"), *as_read), 0);
  FileBatch renamed;
  renamed.add(path("doc.tex"), pieces, as_read);
  renamed.commit();
  EXPECT_EQ(read("doc.tex"), whole);

  // The same text again leaves the file as it is.
  struct stat before;
  ASSERT_EQ(stat(path("doc.tex").c_str(), &before), 0);
  FileBatch same;
  // A null snapshot means that the file is not checked for changes since a read.
  same.add(path("doc.tex"), pieces, nullptr);
  same.commit();
  struct stat after;
  ASSERT_EQ(stat(path("doc.tex").c_str(), &after), 0);
  // A replacement would bring another inode, and a write into the file another modification time;
  // both staying the same shows that nothing was written.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

  // The second name added next forces the other way of writing: a rename would leave other.tex
  // with the old text.
  write("doc.tex", "old doc\n");
  ASSERT_EQ(link(path("doc.tex").c_str(), path("other.tex").c_str()), 0);
  FileBatch rewritten;
  rewritten.add(path("doc.tex"), pieces, nullptr);
  rewritten.commit();
  EXPECT_EQ(read("doc.tex"), whole);
  EXPECT_EQ(read("other.tex"), whole);

  // Changed since it was read: not replaced.
  FileBatch stale;
  // as_read dates from before the first commit, so it no longer matches the file.
  stale.add(path("doc.tex"), TextPieces(std::string("new\n")), as_read);
  EXPECT_THROW(stale.commit(), std::runtime_error);
  EXPECT_EQ(read("doc.tex"), whole);
}

TEST_F(FileBatchTest, AHardLinkedFileIsWrittenIntoItself) {
  write("doc.tex", "old doc\n");
  write("data.txt", "old data\n");
  ASSERT_EQ(link(path("doc.tex").c_str(), path("other.tex").c_str()), 0);
  struct stat before;
  ASSERT_EQ(stat(path("doc.tex").c_str(), &before), 0);

  FileBatch batch;
  batch.add(path("data.txt"), "new data\n");
  batch.add(path("doc.tex"), "new, longer doc\n");
  batch.commit();

  EXPECT_EQ(read("doc.tex"), "new, longer doc\n");
  EXPECT_EQ(read("other.tex"), "new, longer doc\n");
  EXPECT_EQ(read("data.txt"), "new data\n");
  struct stat after;
  ASSERT_EQ(stat(path("doc.tex").c_str(), &after), 0);
  // The same inode shows that the file was written into, which is what keeps other.tex in step.
  EXPECT_EQ(after.st_ino, before.st_ino);
  // The copy of the old text is gone once the write succeeded.
  EXPECT_EQ(names(), (std::vector<std::string>{"data.txt", "doc.tex", "other.tex"}));
}

TEST_F(FileBatchTest, ALeftCopyOfTheOldTextStopsTheNextWriteBack) {
  write("doc.tex", "half written\n");
  // Sets up what an interrupted write into doc.tex leaves: a partial document and, beside it, the
  // hidden copy of its previous text.
  write(".doc.tex.zarquel-old", "old doc\n");
  FileSnapshot as_read;
  try {
    read_for_write_back(path("doc.tex"), as_read);
    ADD_FAILURE() << "the document must be refused";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "Error reading " + path("doc.tex") +
                  ": a write-back into it was interrupted; its previous text is in " +
                  path(".doc.tex.zarquel-old") + " (compare, then remove that file)");
  }
  // Nor is the copy ever overwritten by a write into the file itself.
  ASSERT_EQ(link(path("doc.tex").c_str(), path("other.tex").c_str()), 0);
  // With two links the commit has to write into the file and would need the copy's name for the
  // present text. As that name is taken it throws, and both texts stay.
  FileBatch batch;
  batch.add(path("doc.tex"), "new doc\n");
  EXPECT_THROW(batch.commit(), std::runtime_error);
  EXPECT_EQ(read("doc.tex"), "half written\n");
  EXPECT_EQ(read(".doc.tex.zarquel-old"), "old doc\n");

  // Removing the copy is the user's sign that the document is in order; reading works again.
  ASSERT_EQ(unlink(path(".doc.tex.zarquel-old").c_str()), 0);
  read_for_write_back(path("doc.tex"), as_read);
  EXPECT_EQ(as_read.content, "half written\n");
}

TEST_F(FileBatchTest, ExtendedAttributesAreKept) {
  write("doc.tex", "old doc\n");
  // The length 3 leaves out the terminating null. Some file systems refuse user attributes, and
  // the test is skipped there.
  if (setxattr(path("doc.tex").c_str(), "user.origin", "lab", 3, 0) != 0) {
    GTEST_SKIP() << "no user attributes on this file system: " << errno;
  }
  FileBatch batch;
  batch.add(path("doc.tex"), "new doc\n");
  batch.commit();
  EXPECT_EQ(read("doc.tex"), "new doc\n");
  // Filled with zeros, so the three bytes read back end as a C string for the comparison.
  char value[16] = {};
  EXPECT_EQ(getxattr(path("doc.tex").c_str(), "user.origin", value, sizeof value), 3);
  EXPECT_STREQ(value, "lab");
}

}  // namespace
