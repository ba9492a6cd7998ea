// Fixtures shared by the unit tests.
#ifndef ZARQUEL_TESTS_UNIT_TEST_SUPPORT_H_
#define ZARQUEL_TESTS_UNIT_TEST_SUPPORT_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "sql/sql_database.h"

// A new directory under /tmp, removed with its contents when it goes.
class ScratchDir {
 public:
  ScratchDir() {
    char templ[] = "/tmp/zarquel-unit-XXXXXX";
    if (mkdtemp(templ) != nullptr) path_ = templ;
  }
  ~ScratchDir() {
    if (!path_.empty()) {
      EXPECT_EQ(std::system(("rm -rf '" + path_ + "'").c_str()), 0);
    }
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // Empty when the directory could not be made.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Makes the standard input (file descriptor 0) a file holding `content`
// for the life of this object, then gives back the one before.
class StandardInput {
 public:
  explicit StandardInput(const std::string& content) {
    char templ[] = "/tmp/zarquel-stdin-XXXXXX";
    const int fd = mkstemp(templ);
    if (fd < 0) return;
    unlink(templ);
    const bool written =
        write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    saved_ = dup(STDIN_FILENO);
    if (written && saved_ >= 0 && lseek(fd, 0, SEEK_SET) == 0) {
      replaced_ = dup2(fd, STDIN_FILENO) == STDIN_FILENO;
    }
    close(fd);
  }
  ~StandardInput() {
    if (replaced_) {
      EXPECT_EQ(dup2(saved_, STDIN_FILENO), STDIN_FILENO);
    }
    if (saved_ >= 0) close(saved_);
  }
  StandardInput(const StandardInput&) = delete;
  StandardInput& operator=(const StandardInput&) = delete;

  bool replaced() const { return replaced_; }

 private:
  int saved_ = -1;
  bool replaced_ = false;
};

// Makes `dir` the working directory for the life of this object.
class WorkingDir {
 public:
  explicit WorkingDir(const std::string& dir) {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) old_ = cwd;
    entered_ = !old_.empty() && chdir(dir.c_str()) == 0;
  }
  ~WorkingDir() {
    if (entered_) {
      EXPECT_EQ(chdir(old_.c_str()), 0);
    }
  }
  WorkingDir(const WorkingDir&) = delete;
  WorkingDir& operator=(const WorkingDir&) = delete;

  bool entered() const { return entered_; }

 private:
  std::string old_;
  bool entered_ = false;
};

// Every test runs in a fresh scratch directory as its working directory.
class ScratchDirTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(cwd_.entered()); }

  // Writes `content` to the file `name`, replacing it.
  static void write(const std::string& name, const std::string& content) {
    std::ofstream(name, std::ios::binary) << content;
  }

  const ScratchDir dir_;
  const WorkingDir cwd_{dir_.path()};
};

// Every test runs with a fresh in-memory SQLite database as `g_db` (its
// connect notice swallowed), closed at the end.
class InMemoryDatabaseTest : public testing::Test {
 protected:
  void SetUp() override {
    testing::internal::CaptureStderr();
    const bool connected = g_db_connect("lite");
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(connected);
  }
  void TearDown() override { g_db_free(); }
};

#endif  // ZARQUEL_TESTS_UNIT_TEST_SUPPORT_H_
