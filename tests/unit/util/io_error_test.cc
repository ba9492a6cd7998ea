/*
 * Checks that read and write messages are built from the path as given, even an empty one, and the
 * system's error text.
 */
#include "util/io_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(IoError, MessagesNameTheFileAndTheReason) {
  EXPECT_EQ(read_error_message("dir/a b.tex", ENOENT),
            "Error reading dir/a b.tex: No such file or directory");
  EXPECT_EQ(write_error_message("out.dat", EACCES), "Error writing out.dat: Permission denied");
  EXPECT_EQ(read_error_message("", EISDIR), "Error reading : Is a directory");
}

}  // namespace
