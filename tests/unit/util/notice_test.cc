#include "util/notice.h"

#include <gtest/gtest.h>

#include <string>

#include "util/global_options.h"

namespace {

// What --strict counts: every warning, and nothing that is no warning, be
// it dropped by -q or kept.
TEST(Notice, OnlyWarningsAreCounted) {
  const bool quiet = gopt_quiet;
  const size_t before = warnings_printed();
  testing::internal::CaptureStderr();
  gopt_quiet = true;
  print_notice("progress");
  print_warning("warning: one");
  print_remark("one's second line");
  gopt_quiet = false;
  print_notice("more progress");
  print_warning("warning: two");
  gopt_quiet = quiet;
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "warning: one\none's second line\nmore progress\nwarning: two\n");
  EXPECT_EQ(warnings_printed() - before, 2u);
}

}  // namespace
