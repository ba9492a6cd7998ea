/*
 * Checks the data file that goes with a gnuplot script: its name, the escaping of text for gnuplot
 * strings, and the life of the file on disk. A CompanionDatafile is opened first, which creates a
 * missing file and refuses one without the generated header; output then gathers in stream() and
 * reaches the file at commit(). Without a commit, an existing file keeps its contents and a newly
 * created one disappears with the object. The file tests work in a temporary directory that SetUp
 * makes and TearDown removes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "gnuplot/companion_datafile.h"
#include "gnuplot/gnuplot_text.h"

namespace {

// Only the last ending of the last path component goes: "a.b.gp" keeps "a.b", and the directory
// part is carried over unchanged.
TEST(DatafileName, CutsTheEndingOfTheFileNameOnly) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"speed.gp", "speed-data.txt"},
      {"fig.gnuplot", "fig-data.txt"},
      {"fig", "fig-data.txt"},
      {"stdin", "stdin-data.txt"},
      {"plots/speed.plt", "plots/speed-data.txt"},
      {"a.b.gp", "a.b-data.txt"},
      {"/abs/dir/x.gpi", "/abs/dir/x-data.txt"},
      // A dot in a directory name is not an ending.
      {"results.v2/speed", "results.v2/speed-data.txt"},
      {"../figs/speed", "../figs/speed-data.txt"},
      {"./speed.gp", "./speed-data.txt"},
      {"v1.0/run.3/speed.gp", "v1.0/run.3/speed-data.txt"},
  };
  for (const auto& [script, datafile] : cases)
    EXPECT_EQ(datafile_name_for(script), datafile) << script;
}

TEST(GnuplotQuoteEscape, ReadsBackAsTheText) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"algo=quick,n=10", "algo=quick,n=10"},
      {"", ""},
      {"say \"hi\"", "say \\042hi\\042"},
      {"C:\\tmp", "C:\\\\tmp"},
      {"\\\"", "\\\\\\042"},
      {"two\nlines\r", "two\\nlines\\r"},
      {"it's 50% & $x_1$", "it's 50% & $x_1$"},
      {"tab\there", "tab\there"},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(gnuplot_quote_escape(text), escaped) << text;
}

class DatafileTest : public testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place; dir_ may be taken from
    // it only after the call.
    char templ[] = "/tmp/zarquel-gnuplot-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
  }
  void TearDown() override {
    const int removed = std::system(("rm -rf '" + dir_ + "'").c_str());
    EXPECT_EQ(removed, 0);
  }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  static bool exists(const std::string& p) {
    struct stat st;
    // lstat looks at the link itself, so a dangling link counts as existing, which the link test
    // depends on.
    return ::lstat(p.c_str(), &st) == 0;
  }
  static std::string read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void write(const std::string& p, const std::string& content) {
    // The temporary stream is closed at the end of the statement, so the content is on file when
    // the function returns.
    std::ofstream(p, std::ios::binary) << content;
  }

  std::string dir_;
};

// What an earlier run wrote for `script`, followed by `data`.
std::string generated(const std::string& data, const std::string& script = "speed.gp") {
  // This object is never opened, so its name touches no file; it only serves to produce the header
  // in memory.
  CompanionDatafile datafile("unused");
  datafile.write_header(script);
  // The cast relies on stream() being a std::ostringstream and throws std::bad_cast if that
  // changes.
  return static_cast<std::ostringstream&>(datafile.stream()).str() + data;
}

TEST_F(DatafileTest, NewFileIsCreatedAndRemovedWhenNothingIsCommitted) {
  const std::string name = path("speed-data.txt");
  {
    CompanionDatafile datafile(name);
    ASSERT_TRUE(datafile.open("speed.gp"));
    // The file is there as soon as open() returns, so an uncreatable file is noticed before any
    // output is made.
    EXPECT_TRUE(exists(name));
    datafile.stream() << "partial\n";
  }
  EXPECT_FALSE(exists(name));
}

TEST_F(DatafileTest, CommitReplacesTheContents) {
  const std::string name = path("speed-data.txt");
  write(name, generated("old data\nmore old data\n"));
  {
    CompanionDatafile datafile(name);
    ASSERT_TRUE(datafile.open("speed.gp"));
    EXPECT_EQ(read(name), generated("old data\nmore old data\n"));  // opening changes nothing
    datafile.stream() << "new\n";
    datafile.commit();
  }
  // The file holds exactly what went into stream(): nothing remains of the longer old text, and
  // there is no header because write_header() was not called.
  EXPECT_EQ(read(name), "new\n");

  CompanionDatafile created(path("fresh-data.txt"));
  ASSERT_TRUE(created.open("speed.gp"));
  created.stream() << "kept\n";
  created.commit();
  created.discard();  // a committed file stays
  EXPECT_EQ(read(path("fresh-data.txt")), "kept\n");
}

TEST_F(DatafileTest, ExistingFileKeepsItsContentsWithoutCommit) {
  const std::string name = path("speed-data.txt");
  write(name, generated("old data\n"));
  {
    CompanionDatafile datafile(name);
    ASSERT_TRUE(datafile.open("speed.gp"));
    datafile.stream() << "half";
  }
  // The destructor drops the uncommitted "half" and, unlike for a file that open() created, leaves
  // the file in place.
  EXPECT_EQ(read(name), generated("old data\n"));
}

TEST_F(DatafileTest, OnlyAFileThatZarquelWroteIsOverwritten) {
  const std::string name = path("speed-data.txt");
  // Accepted: an earlier run's file, also of another script, and an empty one.
  for (const std::string& content :
       {generated("1\t2\n"), generated(""), std::string(), generated("1\n", "fig.plt")}) {
    write(name, content);
    CompanionDatafile datafile(name);
    EXPECT_TRUE(datafile.open("speed.gp")) << content;
    // The free function applies the same rule as open() without needing a CompanionDatafile.
    EXPECT_NO_THROW(refuse_foreign_datafile(name, "speed.gp")) << content;
  }
  // Refused, unchanged: the user's own data, a header that was edited, a
  // file shorter than the header.
  const std::string header = generated("");
  std::string edited = header;
  // If the header no longer contained "DO NOT", find() would give npos and replace() would throw,
  // so the edited case cannot silently turn into an intact header.
  edited.replace(edited.find("DO NOT"), 6, "DO");
  // The last case has the full header one character late, which shows that it must stand at the
  // very start of the file.
  for (const std::string& content :
       {std::string("1 2\n"), edited, header.substr(0, 100), "#" + header}) {
    write(name, content);
    const std::string message = "Error writing " + name +
                                ", the data file of speed.gp: zarquel did not write it (it lacks "
                                "the generated header); move it away or rename the script";
    try {
      CompanionDatafile datafile(name);
      datafile.open("speed.gp");
      ADD_FAILURE() << "accepted " << content;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), message);
    }
    try {
      refuse_foreign_datafile(name, "speed.gp");
      ADD_FAILURE() << "accepted " << content;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), message);
    }
    EXPECT_EQ(read(name), content);
  }
}

TEST_F(DatafileTest, DanglingLinkGetsItsTargetAndOnlyTheTargetIsRemoved) {
  const std::string link = path("speed-data.txt");
  ASSERT_EQ(::symlink("target.txt", link.c_str()), 0);
  {
    CompanionDatafile datafile(link);
    ASSERT_TRUE(datafile.open("speed.gp"));
    // Opening follows the link and creates the file it points to; dropping the object then removes
    // that file and leaves the link dangling again.
    EXPECT_TRUE(exists(path("target.txt")));
  }
  EXPECT_FALSE(exists(path("target.txt")));
  EXPECT_TRUE(exists(link));

  CompanionDatafile datafile(link);
  ASSERT_TRUE(datafile.open("speed.gp"));
  datafile.stream() << "through the link\n";
  datafile.commit();
  EXPECT_EQ(read(path("target.txt")), "through the link\n");
  // readlink adds no terminating zero; the zeroed buffer and the size less one make sure that
  // there is one for the comparison.
  char buf[64] = {};
  EXPECT_GT(::readlink(link.c_str(), buf, sizeof buf - 1), 0);
  EXPECT_STREQ(buf, "target.txt");
}

TEST_F(DatafileTest, UncreatableFileFailsWithTheSystemError) {
  const std::vector<std::pair<std::string, int>> cases = {
      {path("missing/speed-data.txt"), ENOENT},
      {dir_, EISDIR},
  };
  for (const auto& [name, error] : cases) {
    CompanionDatafile datafile(name);
    // Cleared so that a value left by the previous case cannot pass for this one's error.
    errno = 0;
    EXPECT_FALSE(datafile.open("speed.gp")) << name;
    EXPECT_EQ(errno, error) << name;
  }
  // The failed open() must not have created the missing parent directory.
  EXPECT_FALSE(exists(path("missing")));
}

}  // namespace
